#include "shell/script_regras.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/texto.h"
#include "foundation/zaltor_conf.h"
#include "login/zlt01_exports.h"
#include "login/zlt01_identity.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/local_session.h"
#include "platform/engine/query.h"
#include "platform/os/file_streams.h"
#include "platform/ui/progresso.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/status_estacao.h"
#include "shell/untZaltor.h"

namespace fs = std::filesystem;

namespace {

const std::string kTextoIntegridade = "\r\n\r\nVerificando integridade do sistema. Aguarde...";
const std::string kOperacaoLog = "Inicialização";

// The fixed ending of the data key.
const std::string kFinalChaveDados = "QZ";

// How many of the script's lines PrepararScriptRegras put at the end of gloScriptBanco.
std::size_t linhasScriptNoBanco = 0;

std::string caminhoScript() { return gloDiretorioExe + kArquivoScript; }
std::string caminhoBackup() { return gloDiretorioExe + kArquivoScriptBackup; }

bool existe(const std::string& arquivo) {
  std::error_code erro;
  return fs::is_regular_file(arquivo, erro);
}

// Appends lines 1 and 2 of the script file, deciphered, to gloScriptBanco.
void acrescentarLinhasParametros(const std::string& arquivo) {
  const auto linhas = LerLinhasScript(arquivo);
  linhasScriptNoBanco = 0;
  for (std::size_t i = 0; i < linhas.size() && i < 2; ++i) {
    gloScriptBanco.push_back(CryptString(false, linhas[i], ChaveBase));
    ++linhasScriptNoBanco;
  }
}

// Puts "script.bkp" back as "script.zlt"; the backup stays.
void restaurarBackup() {
  std::error_code erro;
  fs::remove(caminhoScript(), erro);
  fs::copy_file(caminhoBackup(), caminhoScript(), fs::copy_options::overwrite_existing, erro);
}

std::string lerArquivo(const std::string& arquivo) {
  os::InputFile entrada(arquivo);
  return entrada ? std::string(std::istreambuf_iterator<char>(entrada), {}) : std::string();
}

std::string caminhoMarca() { return gloDiretorioExe + kArquivoMarcaScript; }

// The database file as a file system knows it: device, number and time of creation, which a file
// put in its place (a new or repaired database) does not share. Empty when it cannot be read.
std::string identidadeBanco() {
  const std::string arquivo = engine::databaseFilePath(gloDiretorioDB, gloNomeDB);
  struct statx info {};
  if (::statx(AT_FDCWD, arquivo.c_str(), 0, STATX_INO | STATX_BTIME, &info) != 0) return {};
  std::string identidade = std::to_string(info.stx_dev_major) + ":" + std::to_string(info.stx_dev_minor) + ":" +
                           std::to_string(info.stx_ino);
  if (info.stx_mask & STATX_BTIME)
    identidade += ":" + std::to_string(info.stx_btime.tv_sec) + "." + std::to_string(info.stx_btime.tv_nsec);
  return identidade;
}

// What the record holds once `bytes` ran to its end into the database open now.
std::string marcaDe(const std::string& bytes) {
  const std::string identidade = identidadeBanco();
  if (identidade.empty()) return {};
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString() +
         " " + identidade + "\n";
}

bool bancoTemRegras() {
  engine::Query q("qryRegraAplicada");
  std::string resultado;
  ConsultarDB(nullptr, "SELECT reg_codigo FROM tab_regra", gloArquivoLog, gloNomeDB, ChaveDados, &q, resultado);
  return resultado == "True" && q.recordCount() > 0;
}

// Whether the script of these bytes already ran to its end into this database, with nothing run
// there since.
bool jaAplicado(const std::string& bytes) {
  if (bytes.empty() || !existe(caminhoBackup()) || lerArquivo(caminhoBackup()) != bytes) return false;
  const std::string marca = marcaDe(bytes);
  return !marca.empty() && lerArquivo(caminhoMarca()) == marca && bancoTemRegras();
}

// Whether a companion library in the program folder answers its identity export (a wide text)
// with the text this program was built with. The library is freed again on return.
bool bibliotecaReconhecida(const char* arquivo, const char* exportIdentidade, const std::string& esperada) {
  const BibliotecaCompanheira biblioteca(arquivo);
  const auto resposta = biblioteca.textoLargo(exportIdentidade);
  return resposta && *resposta == esperada;
}

}  // namespace

bool CarregarChaveBase() {
  const auto frase = LerConfiguracao("cifra", "chave_base");
  if (!frase || frase->empty()) return false;
  ChaveBase = *frase;
  return true;
}

std::string MontarChaveDados(const std::string& FraseBase, const std::string& NomeCliente) {
  return FraseBase + NomeCliente + kFinalChaveDados;
}

std::vector<std::string> LerLinhasScript(const std::string& Arquivo) {
  std::vector<std::string> linhas;
  os::InputFile entrada(Arquivo);
  if (!entrada) return linhas;
  std::string linha;
  while (std::getline(entrada, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    linhas.push_back(std::move(linha));
  }
  return linhas;
}

void PrepararScriptRegras() {
  if (!existe(caminhoScript())) return;
  acrescentarLinhasParametros(caminhoScript());
  gloScriptLido = true;
}

void RestaurarScriptRegras() {
  std::string resultado;
  InicializaDB(nullptr, true, 1, resultado);
  if (!existe(caminhoBackup())) return;
  restaurarBackup();
  gloScriptBanco.resize(gloScriptBanco.size() - std::min(linhasScriptNoBanco, gloScriptBanco.size()));
  acrescentarLinhasParametros(caminhoScript());
}

void LerParametros() {
  QWidget* janela = frmZaltorQZ;
  const std::string erroConsulta = "Erro consultando parâmetros de inicializacao." + kFimMensagemSuporte;

  std::string resultado;
  ConsultarDB(nullptr, "SELECT * FROM tab_parametros", gloArquivoLog, gloNomeDB, ChaveBase, gloDBQuery9.get(),
              resultado);
  if (resultado != "True" || !gloDBQuery9) FinalizarComMensagem(janela, erroConsulta, kOperacaoLog, resultado);

  engine::Query& q = *gloDBQuery9;
  q.first();
  if (q.eof()) {
    if (existe(caminhoBackup())) restaurarBackup();
    DefinirCores(255, 255, 255, 255, 255, 255);
    FinalizarComMensagem(janela, "Não exitem regras de digitalização." + kFimMensagemSuporte);
  }

  try {
    auto campo = [&q](const char* nome) { return q.fieldByName(nome); };
    gloCodigoParametro = campo("par_codigo").asInteger();
    gloNomeCliente = campo("par_nome").asString();
    gloListaDDD = campo("par_ddd").asString();
    gloUrlDestinoPacote = campo("par_destpac").asString();
    gloUrlConsulta = campo("par_oracle").asString();
    const int cores[6] = {campo("par_frmr").asInteger(), campo("par_frmg").asInteger(), campo("par_frmb").asInteger(),
                          campo("par_infr").asInteger(), campo("par_infg").asInteger(), campo("par_infb").asInteger()};
    DefinirCores(cores[0], cores[1], cores[2], cores[3], cores[4], cores[5]);
    gloUrlVersaoExe = campo("par_versaoexe").asString();
    gloCaminhoUpdExe = campo("par_camupdexe").asString();
    gloUrlVersaoRegra = campo("par_versaoreg").asString();
    gloCaminhoUpdRegra = campo("par_camupdreg").asString();
    gloTimeoutReserva = campo("par_timeout_reserva").asInteger();
    gloTimeoutNovoCliente = campo("par_timeout_novocli").asInteger();
    gloImprimir = campo("par_imprimir").asBoolean();
    // par_autoconfig is part of the row and drives nothing.
    gloEstacaoServidor = campo("par_servidor").asBoolean();
    gloModoFTP = campo("par_modoftp").asBoolean();
    gloUsarServico = campo("par_servico").asBoolean();
    gloUsaIMEI = campo("par_imei").asBoolean();
    gloCaptionMsisdn = campo("par_caption_msisdn").asString();
    gloDominioCA = campo("par_dominio_ca").asString();
    gloUrlCA = campo("par_url_ca").asString();
    gloAmbiente = campo("par_ambiente").asString();
    gloDocDigOrdem = campo("par_docdig_ordem").asInteger() > 0;
    gloTamanhoPacote = campo("par_tamanho_pacote").asLargeInt();
    gloTipoCA = campo("par_tipo_ca").asInteger();
    gloMensagemMsisdn = campo("par_msg_msisdn").asString();
    gloUrlClienteWeb = campo("par_url_client_web").asString();
    gloUrlBrowser = campo("par_url_browser").asString();
    gloParInspecaoOnline = campo("par_inspecao_online").asBoolean();
    gloVisualizaWeb = campo("par_visualiza_web").asBoolean();
    gloProcessamentoOnline = campo("par_processamento_online").asBoolean();
    gloValidaPDV = campo("par_valida_pdv").asInteger();

    ChaveDados = MontarChaveDados(ChaveBase, gloNomeCliente);

    gloModoQuiosque = campo("par_kodakss500").asBoolean();
  } catch (const engine::EngineError& e) {
    // A row the program cannot read is as unusable as one it could not fetch.
    FinalizarComMensagem(janela, erroConsulta, kOperacaoLog, e.what());
  }

  if (gloModoQuiosque) {
    if (frmZaltorQZ) frmZaltorQZ->AplicarLayoutQuiosque();
    gloLayoutQuiosque = true;
  } else {
    gloLayoutQuiosque = false;
  }
}

void VerificarBibliotecasCompanheiras() {
  if (!bibliotecaReconhecida(kArquivoZlt01, kExportChaveKervado, kIdentidadeZlt01))
    FinalizarComMensagem(frmZaltorQZ, "Sistema corrompido.(COD050301)" + kFimMensagemCorrompido);
  if (!bibliotecaReconhecida(kArquivoZlt02, kExportChaveImagem, QString::fromWCharArray(kChaveImagem).toStdString()))
    FinalizarComMensagem(frmZaltorQZ, "Sistema corrompido.(COD050109)" + kFimMensagemCorrompido);
}

void ExecutarScriptRegras() {
  gloScriptBanco.clear();
  // Without a new script nothing runs, and the backup of the last complete run stays.
  if (!existe(caminhoScript())) return;
  const std::string bytes = lerArquivo(caminhoScript());
  std::error_code erro;
  if (jaAplicado(bytes)) {
    fs::rename(caminhoScript(), caminhoBackup(), erro);
    return;
  }
  // From the first rule line on, the database no longer holds the result of one complete run.
  fs::remove(caminhoMarca(), erro);
  gloScriptBanco = LerLinhasScript(caminhoScript());

  if (gloScriptBanco.size() > 2) {
    // Every line can run again, and the script only becomes the backup once all of them ran: the
    // lines need not wait for the disk one by one, only together before the rename below.
    EscritaEmLoteDB lote(gloNomeDB, gloArquivoLog);
    const std::size_t total = gloScriptBanco.size() - 2;
    for (std::size_t n = 1; n <= total; ++n) {
      AtualizarProgressoEmSerie(
          kTextoIntegridade + "\r\n\r\nExecutando script linha " + std::to_string(n) + " de " + std::to_string(total),
          n == 1, n == total);
      const std::string& linha = gloScriptBanco[n + 1];
      if (ApararBrancos(linha).empty()) continue;
      std::string resultado;
      AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados, CryptString(false, linha, ChaveBase), resultado);
      if (resultado != "True") {
        gloScriptBanco.clear();
        FinalizarComMensagem(frmZaltorQZ,
                             "Erro executando script com as regras de digitalização." + kFimMensagemSuporte,
                             kOperacaoLog, resultado);
      }
    }
  }

  // The rename replaces the old backup in one step, so there is always a backup on disk.
  fs::rename(caminhoScript(), caminhoBackup(), erro);
  gloScriptBanco.clear();
  if (!erro) {
    // Written aside and renamed into place: a record is whole or absent.
    const std::string marca = marcaDe(bytes);
    const std::string provisoria = caminhoMarca() + ".novo";
    if (!marca.empty()) {
      {
        os::OutputFile saida(provisoria);
        saida << marca;
      }
      fs::rename(provisoria, caminhoMarca(), erro);
    }
  }
}
