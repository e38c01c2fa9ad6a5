DECLARE
  nCliente dossia.imp_cliente.prk_cliente%TYPE;
  nTotal INTEGER := 0;
BEGIN
  /** Aba de informações do Cessionário*/
  INSERT INTO dossia.imp_cliente(prk_cliente
                                , des_profissao
                                , des_grau_instrucao
                                , nom_cliente
                                , des_sexo
                                , num_cpfcnpj
                                , num_rg
                                , des_orgao_expedidor
                                , des_inscricao_estadual
                                , nom_procurador
                                , nom_representante_legal
                                , des_cep
                                , des_endereco
                                , des_bairro
                                , des_cidade
                                , des_data_nascimento
                                , des_estado_civil
                                , des_nacionalidade
                                , des_telefone_fixo
                                , nom_ponto_venda
                                , nom_vendedor
                                , cod_ponto_venda
                                , tip_contrato_impresso)
                          VALUES (dossia.imp_seq_cliente.nextval
                                , ''
                                , ''
                                , ''
                                , NULL
                                , NULL
                                , NULL
                                , NULL
                                , NULL
                                , NULL
                                , NULL
                                , '  .   -'
                                , ', '
                                , ''
                                , ''
                                , '  -  -'
                                , ''
                                , ''
                                , '(  )    -'
                                , ''
                                , ''
                                , ''
                                , 3)
  RETURNING prk_cliente INTO nCliente;
  nTotal := nTotal + SQL%ROWCOUNT;
  /** Aba de informações do Cedente*/
  INSERT INTO dossia.imp_cliente_cedente(frk_cliente
                                , nom_cliente_cedente
                                , num_cpfcnpj
                                , nom_procurador
                                , nom_representante_legal
                                , num_rg
                                , des_inscricao_estadual
                                , des_telefone_contato
                                , cod_acesso_principal
                                , des_numero_conta
                                , des_marca)
                          VALUES (nCliente
                                , ''
                                , NULL
                                , NULL
                                , NULL
                                , NULL
                                , NULL
                                , '(  )    -'
                                , '(  )    -'
                                , ''
                                , '');
  COMMIT;
  :retorno := nTotal;
  EXCEPTION WHEN OTHERS THEN
  BEGIN
    ROLLBACK;
    :retorno := 0;
  END;
END;
