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
                                , 'EMPRESA'
                                , '11222333000181'
                                , ''
                                , ''
                                , ''
                                , ''
                                , ''
                                , 'QUORVA'
                                , ''
                                , ''
                                , 'Não'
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
