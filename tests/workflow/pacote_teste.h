#pragma once
// A station with its own database and an open package row filled as the index-data screen would
// leave it, its pages stored and written enciphered into the package's work folder: the ground
// of the package build and upload tests.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/banco_teste.h"
#include "tests/support/relogio_data_fixa.h"
#include "workflow/atendimento.h"
#include "workflow/estado_conexao.h"
#include "workflow/montar_pacote.h"
#include "workflow/operador.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/parametros.h"

namespace pacote_teste {

namespace fs = std::filesystem;

inline const QDateTime kMomento(QDate(2026, 12, 14), QTime(9, 8, 7));

// A JPEG of noise (so that it does not shrink in the zip) of the given size.
inline std::string jpegRuido(int largura, int altura, quint32 semente, int qualidade = 90) {
  QImage img(largura, altura, QImage::Format_RGB32);
  QRandomGenerator gerador(semente);
  for (int y = 0; y < altura; ++y)
    for (int x = 0; x < largura; ++x) img.setPixel(x, y, gerador.generate() | 0xFF000000u);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG", qualidade);
  return bytes.toStdString();
}

// The MD5 of a file as python3's hashlib computes it.
inline std::string md5Python(const std::string& arquivo) {
  QProcess p;
  p.start("python3", {"-c", "import hashlib,sys;print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())",
                      QString::fromStdString(arquivo)});
  if (!p.waitForFinished(30000)) return "python3 não respondeu";
  return p.readAllStandardOutput().trimmed().toStdString();
}

// The lines of a file whose every line ends in CR LF; a missing last ending fails the test.
inline std::vector<std::string> linhasCRLF(const std::string& bytes) {
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  while (inicio < bytes.size()) {
    const std::size_t fim = bytes.find("\r\n", inicio);
    EXPECT_NE(fim, std::string::npos) << "linha sem CR LF no fim";
    if (fim == std::string::npos) break;
    linhas.push_back(bytes.substr(inicio, fim - inicio));
    inicio = fim + 2;
  }
  return linhas;
}

// The request and parameters the packages of these tests are built and sent under (also in the
// client station a test starts as a process of its own).
inline void DefinirPedidoTeste() {
  DefinirDataHoraTeste(kMomento);
  gloProcessamentoOnline = false;
  gloInspecaoOnline = false;
  gloTipoOperacao = "V";
  gloTipoPessoa = "J";
  gloExigeCpfCnpj = 1;
  gloQuantidade = 2;
  gloCaptionMsisdn = "Linha";
  gloNomeCliente = "Cliente Demo";
  gloEtapa = 1;
  gloTamanhoPacote = 20 * 1024 * 1024;
}

struct Pagina {
  int documento;
  int pagina;
  int ordem;
  std::string extensao;  // as stored in dod_extencao
  std::string bytes;     // the plain image
  int largura;
  int altura;
};

class PacoteTeste : public ::testing::Test {
 public:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    ChaveDados = "frase dos dados de teste";
    ChaveBase = "frase base de teste";
    gloDiretorioTemp = dir.file("temp") + "/";
    fs::create_directories(gloDiretorioTemp);
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    estacao = NomeComputadorTeste();
    DefinirPedidoTeste();
  }
  void TearDown() override {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    DefinirDataHoraTeste({});
    gloProcessamentoOnline = false;
    gloInspecaoOnline = false;
  }

  // The package's own operator is logged in, as at the closing screen.
  void entrarComoDonoDoPacote() {
    gloUsuario = "operador1";
    gloSenha = "senha-do-operador";
    gloLogado = true;
  }

  void sql(const std::string& comando) {
    std::string r;
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveDados, comando, r);
    ASSERT_EQ(r, "True") << comando;
  }

  // The open package row; colunas overrides the defaults (a value "NULL" is written as NULL).
  void criarPacote(std::map<std::string, std::string> colunas = {}) {
    std::map<std::string, std::string> v = {{"pac_tipo", "V"},        {"pac_usuario", "operador1"},
                                            {"pac_pdv", "PDV77"},     {"pac_cpfcnpj", "52998224725"},
                                            {"pac_rg", "123456"},     {"pac_imei", "NULL"},
                                            {"pac_selecao", "NULL"},  {"pac_codigo_auxiliar", "NULL"},
                                            {"pac_tipo_infpdv", "1"}, {"pac_versao", "3.0.1"}};
    for (auto& [k, valor] : colunas) v[k] = valor;
    std::string nomes = "pac_id, pac_owner, pac_status", valores = pacId + ", " + TextoSQL(estacao) + ", -1";
    for (auto& [k, valor] : v) {
      nomes += ", " + k;
      const bool numero = k == "pac_tipo_infpdv" || k == "pac_adicional" || k == "pac_ad_protocolo";
      valores += ", " + (valor == "NULL" || numero ? valor : TextoSQL(valor));
    }
    sql("INSERT INTO tab_pacotes (" + nomes + ") VALUES (" + valores + ")");
  }

  void acesso(const std::string& numero, const std::string& imei) {
    sql("INSERT INTO tab_acessos (pac_id, ace_acesso, ace_imei) VALUES (" + pacId + ", " + TextoSQL(numero) + ", " +
        (imei.empty() ? "NULL" : TextoSQL(imei)) + ")");
  }

  void marketing(int consulta, int codigo, const std::string& promocional) {
    sql("INSERT INTO tab_acao_marketing (amk_pacote, amk_consulta_oracle, amk_codigo, amk_codigo_promocional) VALUES "
        "(" +
        pacId + ", " + std::to_string(consulta) + ", " + std::to_string(codigo) + ", " + TextoSQL(promocional) + ")");
  }

  std::string pasta() const { return PastaPacote(pacId); }
  std::string arquivoPacote() const { return pasta() + pacId + ".zlt"; }

  // Stores the page's row and writes its file, enciphered, into the work folder.
  void pagina(const Pagina& p) {
    sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_ordem) "
        "VALUES (" +
        std::to_string(p.documento) + ", " + std::to_string(p.pagina) + ", " + TextoSQL(estacao) + ", " +
        TextoSQL(p.extensao) + ", " + std::to_string(p.ordem) + ")");
    fs::create_directories(pasta());
    QString ext = QString::fromStdString(p.extensao).toLower();
    const std::string arquivo =
        pasta() + std::to_string(p.documento) + "-" + std::to_string(p.pagina) + "." + ext.toStdString();
    writeFileBytes(arquivo, p.bytes);
    std::string r;
    CryptFile(true, arquivo, pasta(), ChaveDados, r);
    ASSERT_EQ(r, "True");
    InserirArquivoDB(nullptr, "zaltor", "tab_documentos_digitalizados",
                     "doc_codigo = " + std::to_string(p.documento) + " AND dod_pagina = " + std::to_string(p.pagina),
                     "dod_arquivo", arquivo, gloArquivoLog, ChaveDados, r);
    ASSERT_EQ(r, "True");
    paginas.push_back(p);
  }

  // Two documents of two and one pages, organised out of their scanning order.
  void paginasPadrao() {
    pagina({20, 1, 2, "JPG", jpegRuido(120, 90, 1), 120, 90});
    pagina({10, 1, 1, "jpg", jpegRuido(100, 80, 2), 100, 80});
    pagina({20, 2, 2, "JPG", jpegRuido(64, 48, 3), 64, 48});
  }

  std::string montar() {
    std::string r = "inicial";
    MontarPacote(nullptr, pacId, estacao, r);
    return r;
  }

  engine::ResultSet cru(const std::string& s) { return gloDBSession->execute("zaltor", s); }

  // A trigger written into the station's database past the engine (whose statements cannot hold
  // one): a fault of the database itself.
  void gatilho(const std::string& comando) {
    std::string arquivoBanco;
    for (const auto& e : fs::directory_iterator(gloDiretorioDB))
      if (e.path().extension() == ".1zt" && e.path().stem() == "tab_pacotes") arquivoBanco = e.path().string();
    for (const auto& e : fs::directory_iterator(gloDiretorioDB))
      if (arquivoBanco.empty() && e.path().extension() == ".1zt") arquivoBanco = e.path().string();
    ASSERT_FALSE(arquivoBanco.empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(arquivoBanco.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, comando.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // One column of the package row, deciphered by the layer.
  std::string coluna(const std::string& nome) {
    auto q = CriarQueryDB("qryTeste");
    std::string r;
    ConsultarDB(nullptr, "SELECT " + nome + " FROM tab_pacotes WHERE pac_id = " + pacId, gloArquivoLog, "zaltor",
                ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    if (q->isEmpty()) return "<sem linha>";
    q->first();
    return q->fieldByName(nome).isNull() ? "<NULL>" : q->fieldByName(nome).asString();
  }

  std::string log() const {
    std::error_code ec;
    if (!fs::exists(gloArquivoLog, ec)) return {};
    return windows1252ToUtf8(readFileBytes(gloArquivoLog));
  }

  PortasDBTeste portasLivres;
  TempDir dir;
  std::string estacao;
  std::string pacId = "41";
  std::vector<Pagina> paginas;
};

}  // namespace pacote_teste
