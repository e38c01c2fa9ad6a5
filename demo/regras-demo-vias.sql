-- Demo rules, the other roads of a shop, each reached from the first screen (regras-demo.sql):
--   "Troca de titularidade": the document list built without a screen, the customer's data, the
--     page count of each document (screen 14), then the scanning and organisation screens of the
--     main road (4 and 5, regras-demo-telas.sql);
--   "Digitalização em massa": a stack of signed contracts through the feeder of the scanner, one
--     waiting package per sheet (screen 21), then their indexing (screen 22);
--   "Indexação de digitalizações em massa": the waiting packages of an earlier mass scan;
--   "Contrato de adesão - serviço móvel": the contract form of the mobile-service subscription
--     (contract kind 0, template "001.zlt" of the program folder), its look-ups and plan lists
--     answered by the archive stand-in (respostas-demo.txt), its preview and print; the contract is
--     then sent by the contract upload.
-- Same format as regras-demo.sql; the demo run appends this file after it.
--
-- The first screen's new options and where each leads (its own action wins over the group's).
INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_tipo_operacao, opc_tipo_pessoa, opc_qtd_max_acesso, opc_exige_acesso, opc_exige_cpfcnpj, opc_exige_rg, opc_exige_pdv_dig, opc_exige_protocolo, opc_exige_codpromocao, opc_etapa, opc_label_comp_acesso) VALUES (40, 'Digitalização em massa (contratos assinados)', 'A', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 'do cliente')
INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_tipo_operacao, opc_tipo_pessoa, opc_qtd_max_acesso, opc_exige_acesso, opc_exige_cpfcnpj, opc_exige_rg, opc_exige_pdv_dig, opc_exige_protocolo, opc_exige_codpromocao, opc_etapa, opc_label_comp_acesso) VALUES (41, 'Indexação de digitalizações em massa', 'A', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 'do cliente')
INSERT INTO tab_opcoes (opc_codigo, opc_titulo) VALUES (42, 'Contrato de adesão - serviço móvel')
INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (40, 1, 40, 4)
INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (41, 1, 41, 5)
INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (42, 1, 42, 6)
INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino, opa_menssagem, opa_codigo_opcao) VALUES (13, 3, 1, 12, '', 0)
INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino, opa_menssagem, opa_codigo_opcao) VALUES (14, 40, 1, 20, '', 0)
INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino, opa_menssagem, opa_codigo_opcao) VALUES (15, 41, 1, 22, '', 0)
INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino, opa_menssagem, opa_codigo_opcao) VALUES (16, 42, 8, 0, '', 0)
--
-- The page-count road. The change of holder may also bring a proof of address, which the operator
-- ticks on the page-count screen when the customer has it.
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (11, 4, 3, 0, 150, 1, 'JPG', 70, 0, False, 0, 0, 0, 0)
-- Screen 12: the document list, built and passed over at once.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (12, 'Documentos necessários', 'Montando a lista de documentos.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 12)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (15, 'Documentos', 1, 'LISTMASSA')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (15, 12, 15)
INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (12, 15, 1, 13)
-- Screen 13: the customer's data, validated before the move on.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (13, 'Dados do cliente', 'Preencha os dados do novo titular da linha.' || char(13) || char(10) || 'Depois clique em Avançar.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 13)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo, gru_label_consulta_oracle, gru_consulta_oracle) VALUES (16, 'Dados do cliente', 1, 'INDEXADOR', 'PDV', 6)
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (16, 13, 16)
INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (13, 16, 5, 14)
-- Screen 14: how many pages each document has; at least one document must be scanned.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (14, 'Páginas dos documentos', 'Marque os documentos que o cliente trouxe e digite quantas páginas cada um tem.' || char(13) || char(10) || 'Os obrigatórios ficam marcados. Depois clique em Avançar.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 14)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (17, 'Páginas', 1, 'PAGINADOR')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (17, 14, 17)
INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (14, 17, 5, 4)
--
-- The mass road. The document of every sheet: a signed contract, front and back.
INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (8, 'Contrato assinado', 2)
INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) VALUES (10, 8, 40, 0, 150, 1, 'JPG', 70, 0, True, 0, 0, 0, 0)
-- Screen 20: the document list, built and passed over at once.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (20, 'Digitalização em massa', 'Montando a lista de documentos.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 20)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (18, 'Documentos', 1, 'LISTMASSA')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (18, 20, 18)
INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (15, 18, 1, 21)
-- Screen 21: the feeder run; "Finalizar Digitalização" makes one waiting package of each sheet and
-- offers the indexing.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (21, 'Digitalização em massa', 'Ponha os contratos assinados no alimentador e clique em Digitalizar.' || char(13) || char(10) || 'Cada folha vira um pacote; depois clique em Finalizar Digitalização.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 21)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (19, 'Contratos', 1, 'DIGMASSA')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (19, 21, 19)
INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (16, 19, 1, 22)
-- Screen 22: the waiting packages one after another; Avançar sends the one shown.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (22, 'Indexação em massa', 'Digite a linha e o CPF do cliente e clique em Avançar para enviar o pacote.' || char(13) || char(10) || 'Girar e Excluir Imagem corrigem as páginas; Voltar mostra o pacote anterior.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 22)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (20, 'Pacotes', 1, 'INDMASSA')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (20, 22, 20)
