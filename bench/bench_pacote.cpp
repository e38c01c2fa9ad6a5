// Building and uploading a package of 20 A4 pages scanned at 300 dpi (JPEG), against the same
// work done by the usual command-line tools: `openssl enc` deciphering and enciphering each page,
// `zip` packing the pages and four index files, `openssl md5`, and `curl -F` posting the fields
// and the archive over HTTPS to the same loopback archive stand-in.
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/colaboradores_sistema.h"
#include "foundation/ui/instalar_janelas.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/web/web_client.h"
#include "shell/globais.h"
#include "tools/archive-service/archive_service.h"
#include "tools/archive-service/test_certificates.h"
#include "workflow/atendimento.h"
#include "workflow/enviar_pacote.h"
#include "workflow/montar_pacote.h"
#include "workflow/operador.h"
#include "workflow/pacote_arquivos.h"

namespace fs = std::filesystem;

namespace {

// Both sides build their file names from this count, "10-1.jpg" to "10-20.jpg", so the pages on
// disk, the database rows and the tool script stay in step only while they all use it.
constexpr int kPaginas = 20;
const std::string kPacId = "7";
std::string gPasta;    // the bench's private folder
// Written as the owner of the package row and of every page row, and handed to MontarPacote later,
// so it must be filled before the first INSERT.
std::string gEstacao;  // this computer's name
std::string gPaginas;  // the pages as the work folder holds them (enciphered)
std::string gPlanas;   // the same pages plain, for the tools
std::unique_ptr<archive_service::ArchiveService> gServico;
archive_service::TestCertificates gCertificados;

// Does not return: the process ends with status 1, so callers carry on after it without a check of
// their own.
void falhar(const std::string& o) {
  std::fprintf(stderr, "bench_pacote: %s\n", o.c_str());
  std::exit(1);
}

// A grey A4 page at 300 dpi: lines of "text" blocks with some noise, JPEG quality 75.
void escreverPagina(const std::string& arquivo, quint32 semente) {
  // A4 is 210 x 297 mm; at 300 dpi that is 210 / 25.4 * 300 = 2480 by 297 / 25.4 * 300 = 3508
  // pixels.
  QImage img(2480, 3508, QImage::Format_Grayscale8);
  img.fill(Qt::white);
  // The resolution is stored per metre: 300 / 0.0254 = 11811.
  img.setDotsPerMeterX(11811);
  img.setDotsPerMeterY(11811);
  // The seed is the page number, so pages differ from one another while each run draws from the
  // same sequences.
  QRandomGenerator g(semente);
  QPainter p(&img);
  // Rows start at 200, 260 and so on up to 3260, which makes 52 lines, each 30 pixels high with 30
  // blank below.
  for (int y = 200; y < 3300; y += 60)
    for (int x = 200; x < 2200;) {
      // Widths run from 20 to 139. A block starts before x = 2200, so the widest ends by 2338,
      // still inside the 2480 pixels.
      const int w = 20 + static_cast<int>(g.bounded(120));
      p.fillRect(x, y, w, 30, QColor::fromRgb(g.bounded(80), g.bounded(80), g.bounded(80)));
      x += w + 15;
    }
  // Painting ends here because the loop below writes to the image directly, without the painter.
  p.end();
  // Touches at most 20000 of about 8.7 million pixels, fewer when a position is drawn twice.
  for (int i = 0; i < 20000; ++i)
    img.setPixel(static_cast<int>(g.bounded(2480)), static_cast<int>(g.bounded(3508)), g.bounded(256));
  if (!img.save(QString::fromStdString(arquivo), "JPG", 75)) falhar("cannot write " + arquivo);
}

// AlterarDB reports through r: the text "True" means success, and anything else is printed after
// the statement before the program ends.
void sql(const std::string& s) {
  std::string r;
  AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, ChaveDados, s, r);
  if (r != "True") falhar(s + ": " + r);
}

void preparar() {
  // mkdtemp overwrites the six X characters in place, so the template has to be a writable string,
  // which then holds the real folder name.
  std::string modelo = (fs::temp_directory_path() / "zaltor-bench-pacote-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) falhar("mkdtemp");
  // The trailing slash matters: every path below is made by plain concatenation.
  gPasta = modelo + "/";
  gloArquivoLog = gPasta + "zaltor.log";
  gloDiretorioTemp = gPasta + "temp/";
  gPaginas = gPasta + "paginas/";
  gPlanas = gPasta + "planas/";
  for (const auto& p : {gloDiretorioTemp, gPaginas, gPlanas, gPasta + "tls"}) fs::create_directories(p);
  ChaveDados = "chave de bancada";
  ObterNomeComputador(gEstacao);

  std::vector<std::string> schema;
  MontarScriptBanco(schema);
  std::string r;
  // The database server listens on free ports, never on a station's.
  static PortasServidorDBFixas portasLivres(0, 0);
  // Must come before InicializaDB, whose arguments ask for the two ports. The object is static so
  // that it outlives this function.
  colaboradores::PortasServidorDB.Instalar(portasLivres);
  InicializaDB(nullptr, true, 0, true, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, gPasta + "Data/", "senha",
               "BANCADA", "zaltor", "senha", "zaltor", "", "sesBancada", "BANCADA", ChaveDados, schema, r);
  if (r != "True") falhar(r);
  sql("INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status, pac_tipo, pac_usuario, pac_pdv, pac_cpfcnpj, pac_rg) "
      "VALUES (" +
      kPacId + ", " + TextoSQL(gEstacao) + ", -1, 'V', 'operador1', 'PDV77', '52998224725', '123456')");
  for (int i = 1; i <= kPaginas; ++i) {
    const std::string nome = "10-" + std::to_string(i) + ".jpg";
    escreverPagina(gPlanas + nome, static_cast<quint32>(i));
    // The copy comes before the enciphering, so the original in gPlanas stays plain for the tools
    // and for the size printed by main.
    fs::copy_file(gPlanas + nome, gPaginas + nome);
    CryptFile(true, gPaginas + nome, gPaginas, ChaveDados, r);
    sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_ordem) VALUES "
        "(10, " +
        std::to_string(i) + ", " + TextoSQL(gEstacao) + ", 'JPG', 1)");
    // The filter picks the row just inserted by its page number, so the INSERT has to come first.
    InserirArquivoDB(nullptr, gloNomeDB, "tab_documentos_digitalizados", "dod_pagina = " + std::to_string(i),
                     "dod_arquivo", gPaginas + nome, gloArquivoLog, ChaveDados, r);
    if (r != "True") falhar(r);
  }
  gloTipoOperacao = "V";
  gloTipoPessoa = "J";
  gloExigeCpfCnpj = 1;
  gloTamanhoPacote = 1024LL * 1024 * 1024;
  gloSenha = "senha";
  gloNomeCliente = "Cliente";

  gCertificados = archive_service::generateTestCertificates(gPasta + "tls");
  archive_service::ServiceConfig config;
  config.certificateFile = gCertificados.certificateFile;
  config.keyFile = gCertificados.keyFile;
  gServico = std::make_unique<archive_service::ArchiveService>(config);
  // The request is ignored and the same reply always returned, so both sides get an identical
  // answer. The rule is in place before the service starts.
  gServico->addRule([](const archive_service::ReceivedRequest&) -> std::optional<archive_service::ServiceReply> {
    return archive_service::ServiceReply::text("recebido@enviook1|14/12/2026|10:20:30");
  });
  gServico->start();
  // Lets the web client accept the certificate generated above; the curl command gets the same
  // authority through --cacert.
  web::setExtraCaFile(gCertificados.caFile);
}

// The work folder as the page-organisation screen leaves it, and the row open again.
void restaurarPacote() {
  const std::string pasta = PastaPacote(kPacId);
  // Clears whatever the previous round left, so each round starts from the same 20 enciphered
  // pages.
  fs::remove_all(pasta);
  fs::create_directories(pasta);
  for (const auto& e : fs::directory_iterator(gPaginas)) fs::copy_file(e.path(), pasta + e.path().filename().string());
  sql("UPDATE tab_pacotes SET pac_status = -1, pac_arquivo = NULL WHERE pac_id = " + kPacId);
}

void BM_MontarEEnviarPacote(benchmark::State& state) {
  for (auto _ : state) {
    // Restoring the folder and the row stays outside the measured time; only building and sending
    // count.
    state.PauseTiming();
    restaurarPacote();
    state.ResumeTiming();
    std::string r;
    MontarPacote(nullptr, kPacId, gEstacao, r);
    if (r != "True") state.SkipWithError(r.c_str());
    EnviarPacote(nullptr, kPacId, gServico->url("/recepcao"), false, false, false, r);
    if (r != "True") state.SkipWithError(r.c_str());
  }
}

// The same work with the tools: each page deciphered and enciphered again, the index files
// written, the archive zipped at the normal level, its MD5 taken and the whole posted.
void BM_FerramentasZipOpensslCurl(benchmark::State& state) {
  const std::string pasta = gPasta + "ferramentas/";
  // des-ede3-cbc takes a 24-byte key and an 8-byte vector, hence 48 and 16 hexadecimal digits.
  const std::string chave = "000102030405060708090a0b0c0d0e0f1011121314151617", iv = "0001020304050607";
  // With set -e a failing step ends the script with a non-zero status, which the timed loop
  // reports as an error.
  std::string roteiro = "set -e\ncd " + pasta + "\n";
  for (int i = 1; i <= kPaginas; ++i) {
    const std::string f = "10-" + std::to_string(i) + ".jpg";
    // Page 3 goes from 10-3.jpg.cif to 10-3.jpg and then to 10-3.jpg.z, the only form that is
    // zipped.
    roteiro += "openssl enc -d -des-ede3-cbc -K " + chave + " -iv " + iv + " -in " + f + ".cif -out " + f + "\n";
    roteiro += "openssl enc -des-ede3-cbc -K " + chave + " -iv " + iv + " -in " + f + " -out " + f + ".z\n";
  }
  // The old archive is removed first because zip would otherwise update it instead of building a
  // new one. The digest is taken after packing and before posting, since it travels as the smd5
  // field.
  roteiro +=
      "printf 'a\\r\\n' > data.dat; printf '' > acaomarketing.dat; printf '' > acessos.dat; "
      "printf 'b\\r\\n' > arquivos.dat\n"
      "rm -f pacote.zlt; zip -q -6 -j pacote.zlt *.jpg.z data.dat acaomarketing.dat acessos.dat arquivos.dat\n"
      "MD5=$(openssl md5 -r pacote.zlt | cut -d' ' -f1)\n"
      "curl -s -S -o /dev/null --cacert " +
      gCertificados.caFile +
      " -F username=operador1 -F password=senha -F smd5=$MD5 -F pv=PDV77 -F versao=1 -F zipnovo=SIM "
      "-F cpfcnpj=52998224725 -F zaltor=NAO -F id_empresa=Cliente -F adicional=NAO -F ad_protocolo=0 "
      "-F ad_acesso=0 -F computador=BANCADA -F promocao= -F etapa=1 -F proc_online=0 -F file=@pacote.zlt " +
      gServico->url("/recepcao") + "\n";
  fs::create_directories(pasta);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before sh reads it.
  std::ofstream(pasta + "roteiro.sh") << roteiro;
  // Done once, outside the timed loop: the script only reads the .cif files, so every round can
  // reuse them.
  for (int i = 1; i <= kPaginas; ++i) {
    const std::string f = "10-" + std::to_string(i) + ".jpg";
    const std::string cmd =
        "openssl enc -des-ede3-cbc -K " + chave + " -iv " + iv + " -in " + gPlanas + f + " -out " + pasta + f + ".cif";
    if (std::system(cmd.c_str()) != 0) falhar(cmd);
  }
  const std::string executar = "sh " + pasta + "roteiro.sh";
  for (auto _ : state)
    if (std::system(executar.c_str()) != 0) state.SkipWithError("tool script failed");
}

// MinTime(1) adds "/min_time:1.000" to the registered name; the names compared in main must carry
// the same suffix.
BENCHMARK(BM_MontarEEnviarPacote)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_FerramentasZipOpensslCurl)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
  InstalarColaboradoresSistema();
  InstalarManutencaoDB();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt chooses its platform plugin while this object is constructed, so the variable above has to
  // be set by then.
  QApplication app(argc, argv);
  InstalarJanelas();
  preparar();
  std::int64_t total = 0;
  for (const auto& e : fs::directory_iterator(gPlanas)) total += static_cast<std::int64_t>(e.file_size());
  std::printf("%d pages, %.1f MB of JPEG\n", kPaginas, static_cast<double>(total) / 1024 / 1024);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  reporter.compareInterleaved("BM_MontarEEnviarPacote/min_time:1.000", "BM_FerramentasZipOpensslCurl/min_time:1.000",
                              1.1);
  gServico->stop();
  std::string r;
  InicializaDB(nullptr, true, 1, r);
  // Removed after the service has stopped and the database call has been made, because the
  // certificates, the log and the database files live in this folder.
  fs::remove_all(gPasta);
  benchmark::Shutdown();
  return 0;
}
