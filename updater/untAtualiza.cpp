/*
 * Carries out one update as a straight sequence over a single run object, whose steps pass results
 * on through its fields and, for the database, through the glo globals. The argument is deciphered
 * first, then the archive path and the data folders are derived. Either the client or the server
 * branch then puts the archive at that path, and both meet again at unpacking and restart. A
 * failed step reports no error to its caller: falhar shows the message and ends the process. The
 * free functions after the class do the parsing and arithmetic without touching the run's state.
 */
#include "updater/untAtualiza.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/descompactar_zip.h"
#include "foundation/parada_servico.h"
#include "foundation/pasta_dados.h"
#include "foundation/texto.h"
#include "foundation/untConsultarWEB.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untProcessos.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/untServiceManeger.h"
#include "foundation/zaltor_conf.h"
#include "platform/os/process_end.h"
#include "platform/os/service_manager.h"
#include "platform/os/subprocess.h"
#include "platform/ui/progresso.h"
#include "platform/web/web_client.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The updater's build gives this code on every system it runs on: the service-capable path.
constexpr std::uint8_t kVersaoWindows = 8;
constexpr int kTimeoutRemoto = 10;
const std::string kQ = "\"";
const std::string kFalha = "Falha na atualização.";

// std::to_string has no overload for 128-bit integers, so the digits are taken from the right and
// put in front: 2048 yields 8, 4, 0, 2. Zero needs its own return, as the loop would leave the
// text empty.
std::string decimal(unsigned __int128 n) {
  if (n == 0) return "0";
  std::string s;
  while (n > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  }
  return s;
}

// One run of the updater.
class Atualizacao {
 public:
  Atualizacao(TfrmAtualiza* form, const OpcoesAtualiza& opcoes) : form_(form), opcoes_(opcoes) {
    // Calling an empty std::function throws, so the default goes in before a step can use it.
    if (!opcoes_.FinalizarPrograma) opcoes_.FinalizarPrograma = [](const std::string& p) { FinalizarProcesso(p); };
  }

  [[noreturn]] void executar(const std::vector<std::string>& argumentos) {
    if (argumentos.empty() || argumentos[0].empty()) {
      mensagem("Esse aplicativo não pode ser inicializado diretamente.");
      encerrar();
    }
    // Must come before the argument is read: ChaveBase deciphers its fields.
    lerConfiguracao();
    args_ = LerParametrosAtualizacao(argumentos[0], ChaveBase);
    tamanhoKB_ = TamanhoKB(args_.Tamanho);
    // Has to stay ahead of the path below: the version is pasted as plain text into the file name
    // and, unquoted, into the SQL of both branches.
    if (!VersaoValida(args_.Versao)) falhar(kFalha + " Versão inválida: " + kQ + args_.Versao + kQ + ".");

    std::string programFiles;
    LerVariavelAmbiente("PROGRAMFILES", programFiles);
    instalacao_ = ComBarraFinal(programFiles) + "Zaltor/";
    arquivo_ = instalacao_ + "zaltorup-" + args_.Versao + ".upd";
    std::error_code ec;
    // Clears an archive of the same version left by an earlier run. With the error code overload a
    // missing file is no error and a failed removal does not stop the update.
    fs::remove(arquivo_, ec);
    std::string todos;
    LerVariavelAmbiente("ALLUSERSPROFILE", todos);
    const std::string dados = PastaDadosPadrao(kVersaoWindows, instalacao_, todos, ObterIdiomaSistema());
    // abrirBanco passes these two globals on, so they are set before either branch runs.
    gloArquivoLog = dados + "zaltor.log";
    gloDiretorioDB = dados + "Data/";

    // Besides choosing the branch, this call fills host_, which modoCliente connects to.
    if (ModoCliente(args_.CampoServidor, host_)) {
      modoCliente();
    } else {
      modoServidor();
    }
    instalar();
  }

 private:
  void lerConfiguracao() {
    auto obrigatoria = [this](const char* secao, const char* chave) {
      const auto valor = LerConfiguracao(secao, chave);
      if (!valor || valor->empty())
        falhar(kFalha + " Configuração ausente: [" + secao + "] " + chave + " em " + kQ + arquivoConfiguracao() + kQ +
               ".");
      // falhar does not return, so the value is present and not empty here.
      return *valor;
    };
    ChaveBase = obrigatoria("cifra", "chave_base");
    gloSenhaCriptografiaDB = obrigatoria("banco", "senha_criptografia");
    gloSenhaUsuarioDB = obrigatoria("banco", "senha_usuario");
    gloUsuarioDB = "zaltor";
    gloNomeDB = "zaltor";
    // The certificate authorities the installation trusts for its downloads.
    CarregarConfiguracaoWeb();
  }

  void mensagem(const std::string& texto) {
    std::string resposta;
    MostraDialogo(form_, kCaptionAtencao, texto, {bdOk}, idInformacao, resposta);
  }

  [[noreturn]] void encerrar() { FinalizarProgramaProprio(); }

  [[noreturn]] void falhar(const std::string& texto) {
    mensagem(texto);
    encerrar();
  }

  // The outcome comes back in r: callers take "True" as success and show other text as the reason.
  void abrirBanco(bool servidor, const std::string& host, std::string& r) {
    InicializaDB(form_, servidor, 0, false, kTimeoutRemoto, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog,
                 gloDiretorioDB, gloSenhaCriptografiaDB, host, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, "",
                 "sesAtualiza", host, ChaveBase, {}, r);
  }

  void modoCliente() {
    opcoes_.FinalizarPrograma(instalacao_ + kProgramaZaltor);
    std::string r;
    abrirBanco(false, host_, r);
    if (r != "True") falhar(kFalha + " Erro inicializando conexão com o servidor: " + kQ + host_ + kQ + ".\r\n" + r);

    // Only the row of the kind this location names: a rules archive never installs as a program.
    const int codigo = CodigoPacote(args_.Local);
    auto query = CriarQueryDB("qryAtualiza");
    // Version and kind must both match, so a server holding another version gives no row and the
    // user is asked about a download instead.
    ConsultarDB(form_,
                "SELECT * FROM tab_atualizacao WHERE atu_versao = " + args_.Versao +
                    " AND atu_codigo = " + std::to_string(codigo),
                gloArquivoLog, gloNomeDB, ChaveBase, query.get(), r);
    if (r != "True")
      falhar(kFalha + " Erro consultando disponibilidade de versão no servidor: " + kQ + host_ + kQ + ".\r\n" + r);

    // A location of neither known kind has code -1 and goes straight to the question, whatever the
    // query found.
    if (codigo >= 0 && !query->eof()) {
      const fs::path destino(arquivo_);
      // Name and folder are passed apart but together give arquivo_, the path instalar unpacks.
      RecuperarArquivoDB(form_, gloArquivoLog, destino.filename().string(), gloNomeDB, "tab_atualizacao",
                         "atu_codigo = " + std::to_string(codigo), "atu_arquivo", instalacao_, ChaveBase, r);
      if (r != "True") falhar(kFalha + " Erro copiando versão do servidor: " + kQ + host_ + kQ + ".\r\n" + r);
    } else {
      std::string resposta;
      MostraDialogo(form_, kCaptionAtencao,
                    "Não existe versão atualizada no servidor de digitalização.\r\nDeseja executar o download pelo "
                    "site?",
                    {bdSim, bdNao}, idInformacao, resposta);
      // An answer other than mrYes ends the updater with nothing installed or restarted.
      if (resposta != "mrYes") encerrar();
      baixar();
    }
    // The remaining steps do not use the database, so this result is not examined.
    std::string fechado;
    InicializaDB(form_, false, 1, fechado);
  }

  void modoServidor() {
    // The service is stopped before the program, as a watchdog still running could start the
    // program again.
    if (!ParadaServico(kVersaoWindows, opcoes_.EsperaServicoSegundos))
      falhar(kFalha + " O serviço " + kNomeServico + " não parou.");
    opcoes_.FinalizarPrograma(instalacao_ + kProgramaZaltor);
    // Downloading before the database is opened means that a failed download leaves the published
    // row as it was.
    baixar();

    std::string computador;
    try {
      ObterNomeComputador(computador);
    } catch (const std::exception& e) {
      falhar(kFalha + " Erro obtendo o nome do computador: " + e.what());
    }
    std::string r;
    abrirBanco(true, computador, r);
    if (r != "True")
      falhar(kFalha + " Erro inicializando conexão com o servidor: " + kQ + computador + kQ + "\r\n" + r);
    // Runs after the download, whose file it stores, and before instalar, which deletes that file.
    PacoteServidor();
    InicializaDB(form_, true, 1, r);
  }

  // Publishes the downloaded archive in this station's database for its clients.
  void PacoteServidor() {
    const int codigo = CodigoPacote(args_.Local);
    if (codigo < 0) return;
    const std::string c = std::to_string(codigo);
    auto query = CriarQueryDB("qryAtualiza");
    std::string r;
    ConsultarDB(form_, "SELECT * FROM tab_atualizacao WHERE atu_codigo = " + c, gloArquivoLog, gloNomeDB, ChaveBase,
                query.get(), r);
    if (r != "True") falhar(kFalha + " Erro verificando última versão disponível na base de dados.\r\n" + r);
    // One row is kept per kind, inserted the first time and updated later; version 105 of kind 0
    // is inserted as (0,105,NULL). The update clears the old archive along with setting the
    // number, so the new version is not paired with the previous file.
    const std::string sql = query->eof() ? "INSERT INTO tab_atualizacao(atu_codigo,atu_versao,atu_arquivo) VALUES (" +
                                               c + "," + args_.Versao + ",NULL)"
                                         : "UPDATE tab_atualizacao SET atu_versao = " + args_.Versao +
                                               ", atu_arquivo = NULL WHERE atu_codigo = " + c;
    AlterarDB(form_, 3, gloNomeDB, gloArquivoLog, ChaveBase, sql, r);
    // The file goes in only if the statement worked, and the check after it covers both calls
    // through r.
    if (r == "True")
      InserirArquivoDB(form_, gloNomeDB, "tab_atualizacao", "atu_codigo = " + c, "atu_arquivo", arquivo_, gloArquivoLog,
                       ChaveBase, r);
    if (r != "True") falhar(kFalha + " Erro inserindo última versão disponível na base de dados.\r\n" + r);
  }

  void baixar() {
    if (!FazerDownload(args_.Local, arquivo_))
      falhar(kFalha + "\r\nErro baixando arquivo: " + kQ + args_.Local + kQ + "\r\n" + ultimoErro_);
  }

  bool FazerDownload(const std::string& endereco, const std::string& arquivo) {
    // Kept in a field because ExibirProgresso rebuilds the whole label from it at each report.
    mensagemProgresso_ = MensagemDownload(endereco, arquivo);
    MostrarProgresso(form_, mensagemProgresso_);
    if (JanelaProgresso) JanelaProgresso->barra()->setVisible(true);
    web::RequestOptions opcoes;
    // The total limit ends a transfer that keeps trickling bytes, which the stall limit alone
    // would let go on.
    opcoes.timeoutSeconds = opcoes_.PrazoDownloadSegundos;
    opcoes.stallSeconds = opcoes_.EsperaDownloadSegundos;
    opcoes.maxBodyBytes = LimiteDownload(tamanhoKB_);
    opcoes.progress = [this](const web::Progress& p) { ExibirProgresso(p.received); };
    try {
      web::download(endereco, arquivo, opcoes);
    } catch (const web::WebError& e) {
      RegistrarErroDownload(e.code(), e.what());
      return false;  // the progress window stays until the process ends
    } catch (const std::exception& e) {
      // Errors of other types carry no web code, so 0 takes its place and the text reads "0 -
      // reason".
      RegistrarErroDownload(0, e.what());
      return false;
    }
    FecharProgresso();
    return true;
  }

  void ExibirProgresso(std::uint64_t bytes) {
    const ProgressoDownload p = CalcularProgresso(mensagemProgresso_, bytes, tamanhoKB_);
    if (JanelaProgresso) {
      JanelaProgresso->rotulo()->setText(TextoQt(p.Texto));
      JanelaProgresso->barra()->setValue(p.Posicao);
    }
    // Events are handled only at 0, 20, 40, 60, 80 and 100. With an unknown size the position
    // stays 0, so they are handled at each report.
    if (p.Posicao % 20 == 0) QCoreApplication::processEvents();
  }

  void RegistrarErroDownload(int codigo, const std::string& descricao) {
    ultimoErro_ = std::to_string(codigo) + " - " + descricao;
  }

  [[noreturn]] void instalar() {
    // Ended a second time because the program may have been started again during a long transfer.
    opcoes_.FinalizarPrograma(instalacao_ + kProgramaZaltor);
    try {
      DescompactarZIP(arquivo_, instalacao_);
    } catch (const std::exception& e) {
      // The reason (a refused entry, a size beyond the limits, no free space) on a line of its own.
      falhar(kFalha + " Erro descompactando arquivo: " + kQ + arquivo_ + kQ + "\r\n" + e.what());
    }
    std::error_code ec;
    // Reached only after a successful unpacking, so a failed one leaves its archive in place. The
    // prefix also matches archives of other versions, and a file that cannot be removed does not
    // prevent the restart.
    for (const auto& e : fs::directory_iterator(instalacao_, ec))
      if (e.path().filename().string().rfind("zaltorup-", 0) == 0) fs::remove(e.path(), ec);
    ReinicioAtualizacao();
    encerrar();
  }

  void ReinicioAtualizacao() {
    const std::string programa = instalacao_ + kProgramaZaltor;
    std::string host;
    // Only the answer of ModoCliente matters here; host is a throwaway. The version test holds for
    // the constant 8, so a server station goes through the service when its state is 0 or more,
    // and otherwise starts the program directly, as a client does.
    if (!ModoCliente(args_.CampoServidor, host) &&
        (kVersaoWindows == 4 || kVersaoWindows == 7 || kVersaoWindows == 8) && EstadoServico("", kNomeServico) >= 0) {
      colaboradores::GerenciadorServicos->start(kNomeServico);
      return;
    }
    os::startDetached({programa});
  }

  TfrmAtualiza* form_;
  // A copy, so that filling in a missing FinalizarPrograma leaves the caller's options unchanged.
  OpcoesAtualiza opcoes_;
  ArgumentosAtualizacao args_;
  // Announced size, 0 when unknown; it feeds both the progress bar and the download limit.
  std::int64_t tamanhoKB_ = 0;
  std::string instalacao_, arquivo_, host_, mensagemProgresso_, ultimoErro_;
};

}  // namespace

TfrmAtualiza::TfrmAtualiza() {
  setObjectName("frmAtualiza");
  setWindowTitle("frmAtualiza");
  setFixedSize(367, 100);
  setFont(QFont("Tahoma"));
}

ArgumentosAtualizacao LerParametrosAtualizacao(const std::string& Argumento, const std::string& Chave) {
  std::string campos[4];
  std::string resto = Argumento;
  for (int i = 0; i < 3; ++i) {
    const auto barra = resto.find('|');
    // Without a bar, find gives npos and substr takes all that is left, so "A|B" yields A, B and
    // two empty pieces.
    campos[i] = Aparar(resto.substr(0, barra));
    resto = barra == std::string::npos ? std::string() : Aparar(resto.substr(barra + 1));
  }
  // Further bars stay in the last piece: "a|b|c|d|e" leaves "d|e" here.
  campos[3] = Aparar(resto);
  ArgumentosAtualizacao a;
  a.Tamanho = CryptString(false, campos[0], Chave);
  a.Versao = CryptString(false, campos[1], Chave);
  a.Local = CryptString(false, campos[2], Chave);
  a.CampoServidor = CryptString(false, campos[3], Chave);
  return a;
}

bool ModoCliente(const std::string& CampoServidor, std::string& Host) {
  const std::string maiusculas = Maiusculas(CampoServidor);
  const auto marca = maiusculas.find(MarcaServidor);
  if (marca == std::string::npos) return false;
  // The position comes from the upper-cased copy but cuts the original, so the host keeps its
  // letter case: "§:srv1" gives "srv1". This relies on upper-casing not changing the byte length
  // of what precedes the marker.
  Host = CampoServidor.substr(marca + MarcaServidor.size());
  return true;
}

std::int64_t TamanhoKB(const std::string& Tamanho) {
  // Fifteen digits keep later sums within 64 bits: 999999999999999 KB times 1024, doubled in
  // LimiteDownload, is about 2.05e18. Longer text counts as unknown.
  if (Tamanho.empty() || Tamanho.size() > 15) return 0;
  std::int64_t n = 0;
  for (char c : Tamanho) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool VersaoValida(const std::string& Versao) {
  // The empty text needs its own test, since the loop would accept it. Eighteen digits always fit
  // a signed 64-bit integer.
  if (Versao.empty() || Versao.size() > 18) return false;
  for (char c : Versao)
    if (c < '0' || c > '9') return false;
  return true;
}

int CodigoPacote(const std::string& Local) {
  // The name may stand anywhere in the location, and this test comes first, so a location holding
  // both names gives 0.
  if (Local.find("zaltor.upd") != std::string::npos) return 0;
  if (Local.find("regra.upd") != std::string::npos) return 1;
  return -1;
}

ProgressoDownload CalcularProgresso(const std::string& Mensagem, std::uint64_t Bytes, std::int64_t TamanhoKB) {
  const unsigned __int128 total = static_cast<unsigned __int128>(TamanhoKB > 0 ? TamanhoKB : 0) * 1024;
  ProgressoDownload p;
  p.Texto = Mensagem + "\r\r" + "Bytes Transferidos: " + std::to_string(Bytes) + " de " + decimal(total);
  // Skips the division when the size is unknown, leaving the bar at 0.
  if (total > 0) {
    // Multiplying first keeps the fraction, and 128 bits keep the product from overflowing: 524288
    // bytes of 2048 KB is 52428800 / 2097152 = 25.
    const unsigned __int128 posicao = static_cast<unsigned __int128>(Bytes) * 100 / total;
    // More may arrive than was announced: 3 MB of an announced 2 MB would be 150 and is held at
    // 100.
    p.Posicao = posicao > 100 ? 100 : static_cast<int>(posicao);
  }
  return p;
}

std::uint64_t LimiteDownload(std::int64_t TamanhoKB) {
  constexpr std::uint64_t kMinimoAlem = 64ull << 20;
  const std::uint64_t anunciado = static_cast<std::uint64_t>(TamanhoKB > 0 ? TamanhoKB : 0) * 1024;
  // The larger margin wins: 10 MB announced allows 74 MB, 100 MB allows 200 MB, and an unknown
  // size allows 64 MB.
  return anunciado + std::max(anunciado, kMinimoAlem);
}

std::string MensagemDownload(const std::string& Endereco, const std::string& Arquivo) {
  return "Fazendo download de " + kQ + Endereco + kQ + ", para " + kQ + Arquivo + kQ + ". Aguarde...";
}

void ExecutarAtualizacao(TfrmAtualiza* Form, const std::vector<std::string>& Argumentos, const OpcoesAtualiza& Opcoes) {
  // The temporary run object lasts for the whole update, because executar ends the process instead
  // of returning.
  Atualizacao(Form, Opcoes).executar(Argumentos);
}
