DECLARE
  nCliente dossia.imp_cliente.prk_cliente%TYPE;
  nTotal INTEGER := 0;
BEGIN
  /** Aba de informações do Cliente*/
  INSERT INTO dossia.imp_cliente(prk_cliente
                                , nom_cliente
                                , des_sexo
                                , num_cpfcnpj
                                , num_rg
                                , des_orgao_expedidor
                                , des_data_nascimento
                                , des_inscricao_estadual
                                , nom_representante_legal
                                , des_cnae
                                , nom_procurador
                                , des_endereco
                                , des_bairro
                                , des_cidade
                                , des_uf
                                , des_estado_civil
                                , des_telefone_fixo
                                , nom_contato
                                , des_nacionalidade
                                , num_vencimento_fatura
                                , nom_ponto_venda
                                , nom_vendedor
                                , cod_ponto_venda
                                , des_cep
                                , des_divulgacao_lista
                                , des_receber_sms_vexa
                                , des_forma_fatura
                                , des_conta
                                , tip_contrato_impresso)
                          VALUES (dossia.imp_seq_cliente.nextval
                                , 'EMPRESA LTDA'
                                , NULL
                                , '11222333000181'
                                , NULL
                                , NULL
                                , NULL
                                , 'IE-123'
                                , 'REPRESENTANTE'
                                , ''
                                , ''
                                , 'RUA A, 1'
                                , 'B'
                                , 'RIO DE JANEIRO'
                                , 'RJ'
                                , ''
                                , '(  )    -'
                                , ''
                                , ''
                                , NULL
                                , 'LOJA'
                                , 'V'
                                , 'C'
                                , '20040020'
                                , 'NÃO'
                                , 'SIM'
                                , 'Via Postal'
                                , 'Conta Simplificada'
                                , 1)
  RETURNING prk_cliente INTO nCliente;
  nTotal := nTotal + SQL%ROWCOUNT;
  /** Aba de Serviços prestados */
  /** Aba de Estação Móvel
    * Tipo de Linha:
            1 - Linha 1;
            2 - Linha 2;
            3 - Linha 3;
            4 - Linha 4;
            5 - Linha 5;
  **/
  COMMIT;
  :retorno := nTotal;
  EXCEPTION WHEN OTHERS THEN
  BEGIN
    ROLLBACK;
    :retorno := 0;
  END;
END;
