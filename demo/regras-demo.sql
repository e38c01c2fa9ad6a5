-- Demo rules set of a stand-alone station. One statement per line; "--" lines are comments and
-- are left out of the script. tools/rules-script enciphers this file into "script.zlt":
--   rules-script regras-demo.sql script.zlt
-- @PORTA@ is the port of the archive stand-in (tools/archive-service) on 127.0.0.1; the demo run
-- replaces it before enciphering.
--
-- Lines 1 and 2 of the script: the parameter row. They run with the schema, so their texts are
-- stored under the key phrase. The query service's body prefix (after the "?" of par_oracle) ends
-- with "&": the plan requests of the contract form put their fields right after it ("cod=31&..."),
-- the other requests begin theirs with "&" (an empty field the service skips). par_url_ca is the
-- stand-in's web-login page, whose pages zaltor.conf names for the login library.
DELETE FROM tab_parametros
INSERT INTO tab_parametros (par_codigo, par_nome, par_destpac, par_versaoexe, par_versaoreg, par_camupdexe, par_camupdreg, par_oracle, par_frmr, par_frmg, par_frmb, par_infr, par_infg, par_infb, par_ddd, par_timeout_reserva, par_timeout_novocli, par_imprimir, par_autoconfig, par_servidor, par_modoftp, par_servico, par_imei, par_caption_msisdn, par_dominio_ca, par_url_ca, par_ambiente, par_docdig_ordem, par_tamanho_pacote, par_tipo_ca, par_msg_msisdn, par_url_client_web, par_url_browser, par_inspecao_online, par_visualiza_web, par_processamento_online, par_valida_pdv, par_kodakss500) VALUES (1, 'DEMO', 'https://127.0.0.1:@PORTA@/recepcao', 'https://127.0.0.1:@PORTA@/versao?tipo=exe', 'https://127.0.0.1:@PORTA@/versao?tipo=regra', 'https://127.0.0.1:@PORTA@/arquivos/', 'https://127.0.0.1:@PORTA@/arquivos/', 'https://127.0.0.1:@PORTA@/consulta?cliente=DEMO&', 255, 255, 255, 235, 242, 250, '11,21,31,41,51,61,71,81,91', 10, 5, True, False, False, False, False, False, 'Linha', '', 'https://127.0.0.1:@PORTA@/authentication/login.aspx', 'DEMONSTRAÇÃO', 1, 20971520, 0, 'Confira com o cliente o DDD e o número da linha.', '', '', False, False, False, 0, False)
--
-- Lines 3 onwards: the rules, stored under the data key. Every line can run again: a script whose
-- line failed runs again from its first line at the next start.
DELETE FROM tab_regra_tela
DELETE FROM tab_grupo_acao
DELETE FROM tab_opcao_acao
DELETE FROM tab_opcao_documento
DELETE FROM tab_grupo_opcao
DELETE FROM tab_tela_grupo
DELETE FROM tab_opcoes
DELETE FROM tab_grupos
DELETE FROM tab_documentos
DELETE FROM tab_telas
DELETE FROM tab_regra
INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, reg_build, reg_tela_ini, par_codigo) VALUES (1, 1, 0, 1, 1, 1)
--
-- The first screen: the kind of request, one choice group of two options.
INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (1, 'Tipo de atendimento', 'Escolha o tipo de atendimento do cliente.' || char(13) || char(10) || 'Depois clique em Avançar.', '')
INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, 1)
INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (1, 'Atendimento', 1, 'RADIO')
INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (1, 1, 1)
INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_tipo_operacao, opc_tipo_pessoa, opc_qtd_max_acesso) VALUES (1, 'Ativação de linha - pessoa física', 'A', 'F', 1)
INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_tipo_operacao, opc_tipo_pessoa, opc_qtd_max_acesso) VALUES (2, 'Ativação de linha - pessoa jurídica', 'A', 'J', 5)
INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (1, 1, 1, 1)
INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (2, 1, 2, 2)
