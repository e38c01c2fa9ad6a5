-- Demo rules, second part: the screens that follow the first one of regras-demo.sql, so that the
-- wizard has a whole path to walk (documents, customer data, scanning, page check). Same format as
-- regras-demo.sql (one statement per line, "--" lines are comments). This file holds rule lines
-- only: the demo run appends it after regras-demo.sql before enciphering, for example
--   cat regras-demo.sql regras-demo-telas.sql | sed "s/@PORTA@/$PORTA/g" > regras.sql
--   rules-script regras.sql script.zlt
-- The DELETE lines at the top of regras-demo.sql empty every rule table first, so these lines can
-- run again.
--
-- Screen 1 gains a third kind of request that does not skip the document list, the requirements
-- of its options, and its move forward: to the choice screens of regras-demo-escolhas.sql, whose
-- last screen moves on to screen 2.
INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_tipo_operacao, opc_tipo_pessoa, opc_qtd_max_acesso) VALUES (3, 'Troca de titularidade', 'T', 'F', 1)
INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (3, 1, 3, 3)
UPDATE tab_opcoes SET opc_exige_acesso = 1, opc_exige_cpfcnpj = 1, opc_exige_rg = 1, opc_exige_pdv_dig = 0, opc_exige_protocolo = 0, opc_exige_codpromocao = 0, opc_etapa = 0, opc_label_comp_acesso = 'Linha a ativar' WHERE opc_codigo = 1
UPDATE tab_opcoes SET opc_exige_acesso = 1, opc_exige_cpfcnpj = 1, opc_exige_rg = 0, opc_exige_pdv_dig = 0, opc_exige_protocolo = 0, opc_exige_codpromocao = 0, opc_etapa = 0, opc_label_comp_acesso = 'Linha a ativar' WHERE opc_codigo = 2
UPDATE tab_opcoes SET opc_exige_acesso = 1, opc_exige_cpfcnpj = 1, opc_exige_rg = 1, opc_exige_pdv_dig = 0, opc_exige_protocolo = 1, opc_exige_codpromocao = 0, opc_etapa = 1, opc_label_comp_acesso = 'Linha transferida' WHERE opc_codigo = 3
INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino, opa_menssagem, opa_codigo_opcao) VALUES (1, 2, 0, 0, 'Confira o CNPJ no cartão da empresa antes de digitalizar.', 0)
INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (1, 1, 1, 10)
--
-- The documents each kind of request asks for, with their scan settings.
INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (1, 'Foto do cliente', 1)
INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (2, 'RG', 2)
INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (3, 'CPF', 1)
INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (4, 'Comprovante de endereço', 2)
INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (5, 'Cartão CNPJ', 1)
INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (6, 'Contrato social', 10)
INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (7, 'Termo de transferência', 3)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (1, 2, 1, 0, 200, 1, 'JPG', 75, 0, True, 0, 0, 0, 0)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (2, 3, 1, 0, 200, 1, 'JPG', 75, 0, True, 0, 0, 0, 0)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (3, 4, 1, 0, 150, 1, 'JPG', 70, 0, False, 0, 0, 0, 0)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (4, 5, 2, 0, 200, 1, 'JPG', 75, 0, True, 0, 0, 0, 0)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (5, 6, 2, 0, 200, 0, 'TIF', 0, 4, True, 0, 0, 0, 0)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (6, 4, 2, 0, 150, 1, 'JPG', 70, 0, False, 0, 0, 0, 0)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (7, 2, 3, 0, 200, 1, 'JPG', 75, 0, True, 0, 0, 0, 0)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (8, 3, 3, 0, 200, 1, 'JPG', 75, 0, True, 0, 0, 0, 0)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (9, 7, 3, 0, 200, 1, 'JPG', 75, 0, True, 0, 0, 0, 0)
--
-- Screen 2: the list of the documents the request needs.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (2, 'Documentos necessários', 'Confira os documentos do cliente.' || char(13) || char(10) || 'Os obrigatórios precisam ser digitalizados.', 'https://127.0.0.1:@PORTA@/ajuda/documentos')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 2)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (2, 'Documentos', 1, 'LISTDOC')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (2, 2, 2)
INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (2, 2, 1, 3)
--
-- Screen 3: the customer's data, validated before the move on; an offer list while the services
-- answer, a notice while they do not.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (3, 'Dados do cliente', 'Preencha os dados do cliente.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 3)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo, gru_label_consulta_oracle, gru_consulta_oracle) VALUES (3, 'Dados do cliente', 1, 'INDEXADOR', 'PDV', 6)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo, gru_tipo_conexao, gru_label_consulta_oracle, gru_consulta_oracle) VALUES (4, 'Ofertas', 2, 'ACAOMARKETING', 'ON', 'Ofertas', 10)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo, gru_tipo_conexao) VALUES (5, 'Conferência posterior', 3, 'CHECK', 'OFF')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (3, 3, 3)
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (4, 3, 4)
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (5, 3, 5)
INSERT INTO tab_opcoes (opc_codigo, opc_titulo) VALUES (4, 'Cliente ciente de que a conferência será feita depois')
INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (4, 5, 4, 1)
INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (3, 3, 5, 4)
--
-- Screen 4: scanning the listed documents. Its move on validates the screen (action 5), so the
-- operator is told which pages are still missing instead of losing the request.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (4, 'Digitalização', 'Escaner nesta estação: clique em Digitalizar em cada página, depois em Avançar.' || char(13) || char(10) || 'Estação cliente: clique em Reservar Scanner e digitalize no servidor.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 4)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (6, 'Páginas', 1, 'DIGITALIZADOR')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (6, 4, 6)
INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (4, 6, 5, 5)
--
-- Screen 5: the pages checked and put in order in the organisation form; the package is built and
-- sent from there, and the screen then closes the request (so its text asks for no Avançar).
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (5, 'Conferência das páginas', 'Confira e organize as páginas e clique em Confirmar e Enviar.' || char(13) || char(10) || 'Ao final, clique em Novo Cliente para o próximo atendimento.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 5)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (7, 'Conferência', 1, 'CLASSIFICADOR')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (7, 5, 7)
