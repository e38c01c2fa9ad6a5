-- The configuration of the demo's client station (scripts/run --servidor-ftp): it shares the
-- database and the scanner of the FTP scan server, whose database server listens on 127.0.0.2.
-- Appended after the demo rules, like estacao-demo.sql.
DELETE FROM tab_config_sistema
INSERT INTO tab_config_sistema (con_scaner, con_scaner_rede, con_servidor, con_aguardar_envio, con_envio_agendado, con_servidor_host, con_modo_ftp, con_servico, con_caminho_ftp) VALUES ('', True, False, True, False, '127.0.0.2', False, False, '')
