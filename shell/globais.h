#pragma once
// Values the main program sets once at start-up and keeps for the whole run: the folders, the
// version, the key phrases and every setting of the parameter row. Values that belong to a module
// of their own (database, cipher, log, web query, watchdog service) are declared there and reached
// through this header too.
#include <cstdint>
#include <string>

#include "foundation/pasta_programa.h"  // gloDiretorioExe
#include "untBancoDadosDBISAM.h"        // gloDiretorioDados, gloDiretorioDB, gloServidorDB, gloEstacaoServidor, ...
#include "untConsultarWEB.h"            // gloUrlConsulta (par_oracle)
#include "untCriptografia.h"            // ChaveBase, ChaveDados, gloDiretorioTemp
#include "untSalvarLogTxt.h"            // gloArquivoLog
#include "untServiceManeger.h"          // gloUsarServico (par_servico)
#include "workflow/pedido_atual.h"      // gloUsaIMEI (par_imei)

// ---- Start-up -----------------------------------------------------------------------------
inline std::uint8_t gloVersaoWindows = 0;  // ObterVersaoWindows
inline std::string gloDiretorioFTP;        // gloDiretorioDados + "FTP/"
inline bool gloInicializando = false;      // true from the first start-up step until the last

// ---- Rules script -------------------------------------------------------------------------
// "script.zlt" was read at this start: its first two lines stand at the end of gloScriptBanco.
inline bool gloScriptLido = false;

// ---- Parameter row (tab_parametros), read once per run ------------------------------------
inline int gloCodigoParametro = 0;           // par_codigo
inline std::string gloNomeCliente;           // par_nome; part of ChaveDados
inline std::string gloUrlDestinoPacote;      // par_destpac: reception service
inline std::string gloUrlVersaoExe;          // par_versaoexe: program-version query, connection probe
inline std::string gloCaminhoUpdExe;         // par_camupdexe: where a new program version is fetched
inline std::string gloUrlVersaoRegra;        // par_versaoreg: rules-version query
inline std::string gloCaminhoUpdRegra;       // par_camupdreg: where new rules are fetched
inline std::string gloListaDDD;              // par_ddd: area codes allowed in phone lines
inline int gloTimeoutReserva = 0;            // par_timeout_reserva: minutes
inline int gloTimeoutNovoCliente = 0;        // par_timeout_novocli: idle minutes of the closing screen
inline bool gloImprimir = false;             // par_imprimir
inline bool gloModoFTP = false;              // par_modoftp until the station configuration is read
inline std::string gloCaptionMsisdn;         // par_caption_msisdn
inline std::string gloMensagemMsisdn;        // par_msg_msisdn
inline std::string gloDominioCA;             // par_dominio_ca
inline std::string gloUrlCA;                 // par_url_ca
inline int gloTipoCA = 0;                    // par_tipo_ca: 0 login library, 1 web login
inline std::string gloAmbiente;              // par_ambiente
inline bool gloDocDigOrdem = false;          // par_docdig_ordem above 0
inline std::int64_t gloTamanhoPacote = 0;    // par_tamanho_pacote: bytes
inline std::string gloUrlClienteWeb;         // par_url_client_web
inline std::string gloUrlBrowser;            // par_url_browser
inline bool gloParInspecaoOnline = false;    // par_inspecao_online
inline bool gloVisualizaWeb = false;         // par_visualiza_web
inline bool gloProcessamentoOnline = false;  // par_processamento_online
inline int gloValidaPDV = 0;                 // par_valida_pdv: operation code of the point-of-sale check
inline bool gloModoQuiosque = false;         // par_kodakss500
inline bool gloLayoutQuiosque = false;       // the kiosk layout is applied to the main form
