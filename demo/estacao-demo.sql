-- The demo station's own configuration: a stand-alone station with the SANE test scanner.
-- scripts/run appends these lines after the demo rules, so every demo start puts the station back
-- into this role; a real station gets its configuration from the operator instead.
DELETE FROM tab_config_sistema
INSERT INTO tab_config_sistema (con_scaner, con_scaner_rede, con_servidor, con_aguardar_envio, con_envio_agendado, con_servidor_host, con_modo_ftp, con_servico, con_caminho_ftp) VALUES ('test:0', False, False, True, False, '', False, False, '')
