-- The configuration of the demo's FTP scan server (scripts/run --servidor-ftp): a networked scanner
-- delivers its pages by FTP (scripts/demo-escaner-rede stands in for it) and the server stores them
-- as the pages of the client station that reserved the scanner. Its name, SERVIDOR, comes from the
-- [estacao] section of its settings. Appended after the demo rules, like estacao-demo.sql.
DELETE FROM tab_config_sistema
INSERT INTO tab_config_sistema (con_scaner, con_scaner_rede, con_servidor, con_aguardar_envio, con_envio_agendado, con_servidor_host, con_modo_ftp, con_servico, con_caminho_ftp) VALUES ('', False, True, True, False, 'SERVIDOR', True, False, '')
