DECLARE
  nCliente dossia.imp_cliente.prk_cliente%TYPE;
  nTotal INTEGER := 0;
BEGIN
  /** Aba de informações do Cliente*/
  INSERT INTO dossia.imp_cliente(prk_cliente
                                , nom_cliente
                                , num_cpfcnpj
                                , num_rg
                                , des_endereco
                                , des_cidade
                                , des_uf
                                , cod_acesso_portado
                                , des_operadora_doadora
                                , des_numero_portabilidade
                                , des_data_migracao
                                , des_habilitacao_imediata
                                , tip_contrato_impresso)
                          VALUES (dossia.imp_seq_cliente.nextval
                                , 'PEDRO ÁLVARES'
                                , '52998224725'
                                , 'RG 1'
                                , 'RUA B, 20 - JARDIM'
                                , 'SÃO PAULO'
                                , 'SP'
                                , '(11)98765-4321'
                                , 'OPERADORA X'
                                , 'PORT-123'
                                , '10/10/2026'
                                , 'Sim'
                                , 2)
  RETURNING prk_cliente INTO nCliente;
  nTotal := nTotal + SQL%ROWCOUNT;
  COMMIT;
  :retorno := nTotal;
  EXCEPTION WHEN OTHERS THEN
  BEGIN
    ROLLBACK;
    :retorno := 0;
  END;
END;
