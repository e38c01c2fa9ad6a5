#pragma once
// The parameter row (tab_parametros), read once per run by the main program's start-up and read by
// the wizard engine and the Qt side. Values that belong to a module of their own (database, cipher,
// log, web query, watchdog service, current request) are declared there and reached through this
// header too.
#include <cstdint>
#include <string>

#include "database/untBancoDadosDBISAM.h"  // gloDiretorioDados, gloDiretorioDB, gloServidorDB, gloEstacaoServidor, ...
#include "foundation/pasta_programa.h"     // gloDiretorioExe
#include "foundation/untConsultarWEB.h"    // gloUrlConsulta (par_oracle)
#include "foundation/untCriptografia.h"    // ChaveBase, ChaveDados, gloDiretorioTemp
#include "foundation/untSalvarLogTxt.h"    // gloArquivoLog
#include "foundation/untServiceManeger.h"  // gloUsarServico (par_servico)
#include "workflow/atendimento.h"          // gloUsaIMEI (par_imei)

// ---- Parameter row (tab_parametros), read once per run ------------------------------------
// The parameter row; a test resets it with "globaisParametros = {};".
struct GlobaisParametros {
  int gloCodigoParametro = 0;           // par_codigo
  std::string gloNomeCliente;           // par_nome; part of ChaveDados
  std::string gloUrlDestinoPacote;      // par_destpac: reception service
  std::string gloUrlVersaoExe;          // par_versaoexe: program-version query, connection probe
  std::string gloCaminhoUpdExe;         // par_camupdexe: where a new program version is fetched
  std::string gloUrlVersaoRegra;        // par_versaoreg: rules-version query
  std::string gloCaminhoUpdRegra;       // par_camupdreg: where new rules are fetched
  std::string gloListaDDD;              // par_ddd: area codes allowed in phone lines
  int gloTimeoutReserva = 0;            // par_timeout_reserva: minutes
  int gloTimeoutNovoCliente = 0;        // par_timeout_novocli: idle minutes of the closing screen
  bool gloImprimir = false;             // par_imprimir
  bool gloModoFTP = false;              // par_modoftp until the station configuration is read
  std::string gloCaptionMsisdn;         // par_caption_msisdn
  std::string gloMensagemMsisdn;        // par_msg_msisdn
  std::string gloDominioCA;             // par_dominio_ca
  std::string gloUrlCA;                 // par_url_ca
  int gloTipoCA = 0;                    // par_tipo_ca: 0 login library, 1 web login
  std::string gloAmbiente;              // par_ambiente
  bool gloDocDigOrdem = false;          // par_docdig_ordem above 0
  std::int64_t gloTamanhoPacote = 0;    // par_tamanho_pacote: bytes
  std::string gloUrlClienteWeb;         // par_url_client_web
  std::string gloUrlBrowser;            // par_url_browser
  bool gloParInspecaoOnline = false;    // par_inspecao_online
  bool gloVisualizaWeb = false;         // par_visualiza_web
  bool gloProcessamentoOnline = false;  // par_processamento_online
  int gloValidaPDV = 0;                 // par_valida_pdv: operation code of the point-of-sale check
  bool gloModoQuiosque = false;         // par_kodakss500
  bool gloLayoutQuiosque = false;       // the kiosk layout is applied to the main form
};
inline GlobaisParametros globaisParametros;
// The names the code uses: each one the member of that name.
[[maybe_unused]] static auto& [gloCodigoParametro, gloNomeCliente, gloUrlDestinoPacote, gloUrlVersaoExe,
                               gloCaminhoUpdExe, gloUrlVersaoRegra, gloCaminhoUpdRegra, gloListaDDD, gloTimeoutReserva,
                               gloTimeoutNovoCliente, gloImprimir, gloModoFTP, gloCaptionMsisdn, gloMensagemMsisdn,
                               gloDominioCA, gloUrlCA, gloTipoCA, gloAmbiente, gloDocDigOrdem, gloTamanhoPacote,
                               gloUrlClienteWeb, gloUrlBrowser, gloParInspecaoOnline, gloVisualizaWeb,
                               gloProcessamentoOnline, gloValidaPDV, gloModoQuiosque, gloLayoutQuiosque] =
    globaisParametros;
