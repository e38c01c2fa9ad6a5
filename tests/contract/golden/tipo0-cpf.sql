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
                                , 'JOANA D''ARC DA CONCEIÇÃO'
                                , 'Feminino'
                                , '52998224725'
                                , '12.345.678-9'
                                , 'SSP'
                                , '01-02-1980'
                                , NULL
                                , NULL
                                , 'CNAE1'
                                , 'PROCURADOR'
                                , 'AV. SÃO JOÃO, 100'
                                , 'CENTRO'
                                , 'SÃO PAULO'
                                , 'SP'
                                , 'SOLTEIRA'
                                , '(11)2222-3333'
                                , 'MÃE'
                                , 'BRASILEIRA'
                                , 10
                                , 'LOJA CENTRO'
                                , 'VENDEDOR UM'
                                , 'L001'
                                , '01310100'
                                , 'SIM'
                                , 'NÃO'
                                , 'joana@exemplo.com.br'
                                , 'Conta Detalhada'
                                , 1)
  RETURNING prk_cliente INTO nCliente;
  nTotal := nTotal + SQL%ROWCOUNT;
  /** Aba de Serviços prestados */
  INSERT INTO dossia.imp_servico_prestado(frk_cliente, des_servico_prestado, des_valor_prestado)
                                   VALUES (nCliente, 'Habilitação', NULL);
  nTotal := nTotal + SQL%ROWCOUNT;
  INSERT INTO dossia.imp_servico_prestado(frk_cliente, des_servico_prestado, des_valor_prestado)
                                   VALUES (nCliente, 'Portabilidade            Número de Acesso', NULL);
  nTotal := nTotal + SQL%ROWCOUNT;
  INSERT INTO dossia.imp_servico_prestado(frk_cliente, des_servico_prestado, des_valor_prestado)
                                   VALUES (nCliente, 'BLOQUEIO ''TEMPORÁRIO''', NULL);
  nTotal := nTotal + SQL%ROWCOUNT;
  /** Aba de Estação Móvel
    * Tipo de Linha:
            1 - Linha 1;
            2 - Linha 2;
            3 - Linha 3;
            4 - Linha 4;
            5 - Linha 5;
  **/
  INSERT INTO dossia.imp_aparelho(frk_cliente
                                 , tip_linha
                                 , cod_acesso
                                 , des_marca
                                 , des_nota_fiscal
                                 , des_plano_servico
                                 , des_pacote_vantagem1
                                 , des_pacote_vantagem2
                                 , des_numero_homologacao
                                 , des_titular_dependente
                                 , des_aquisicao
                                 , des_beneficio_estacao
                                 , des_beneficio_servico)
                           VALUES (nCliente
                                 , 1
                                 , '(11)9999-8888'
                                 , 'MARCA X'
                                 , 'NF123'
                                 , 'PLANO CONTROLE'
                                 , 'SMS'
                                 , 'DADOS'
                                 , 'HOM-1'
                                 , 'TITULAR'
                                 , 'SIM'
                                 , 'DESCONTO'
                                 , 'BONUS');
  nTotal := nTotal + SQL%ROWCOUNT;
  INSERT INTO dossia.imp_aparelho(frk_cliente
                                 , tip_linha
                                 , cod_acesso
                                 , des_marca
                                 , des_nota_fiscal
                                 , des_plano_servico
                                 , des_pacote_vantagem1
                                 , des_pacote_vantagem2
                                 , des_numero_homologacao
                                 , des_titular_dependente
                                 , des_aquisicao
                                 , des_beneficio_estacao
                                 , des_beneficio_servico)
                           VALUES (nCliente
                                 , 3
                                 , '(21)3333-4444'
                                 , ''
                                 , ''
                                 , ''
                                 , ''
                                 , ''
                                 , ''
                                 , ''
                                 , ''
                                 , ''
                                 , '');
  nTotal := nTotal + SQL%ROWCOUNT;
  COMMIT;
  :retorno := nTotal;
  EXCEPTION WHEN OTHERS THEN
  BEGIN
    ROLLBACK;
    :retorno := 0;
  END;
END;
