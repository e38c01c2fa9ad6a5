// The package build on a real station database: the archive's entries and their order, the four
// index files line by line (enciphered and plain), the images' stored form, the row's fields and
// the MD5, the build's failures, the zip's size checks and the work folder's removal.
#include <gtest/gtest.h>

#include <functional>

#include "pacote_teste.h"

namespace {

using namespace pacote_teste;

// The archive unpacked into a folder of the test.
struct Conteudo {
  // The archive order is kept here because the map below sorts by name and would lose it.
  std::vector<std::string> entradas;
  std::map<std::string, std::string> arquivos;
};

// The files stay in destino after they are read, so a caller can still decipher them there. The
// bytes in the map were read earlier and do not change with them.
Conteudo abrir(const std::string& arquivo, const std::string& destino) {
  Conteudo c;
  for (const auto& e : zip::list(arquivo)) c.entradas.push_back(e.name);
  zip::extractAll(arquivo, destino);
  for (const auto& n : c.entradas) c.arquivos[n] = readFileBytes(destino + "/" + n);
  return c;
}

// Every line of the index file against the expected text: the exact bytes of its enciphered (or
// plain Windows-1252) form, and the deciphered text.
void conferirIndice(const std::string& nome, const std::string& bytes, const std::vector<std::string>& esperadas,
                    bool cifrado) {
  SCOPED_TRACE(nome);
  // The line endings are stripped here, and an empty file gives no lines, so an empty expected
  // list stands for an empty index file.
  const std::vector<std::string> linhas = linhasCRLF(bytes);
  // The ASSERT leaves this helper alone and the calling test goes on. It also protects the loop,
  // which uses one index for both vectors.
  ASSERT_EQ(linhas.size(), esperadas.size());
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    SCOPED_TRACE("linha " + std::to_string(i + 1));
    if (cifrado) {
      // Deciphering shows which text is wrong when a line differs, while the next check pins the
      // exact bytes. That second check needs CryptString to give the same output whenever text and
      // key are the same.
      EXPECT_EQ(CryptString(false, linhas[i], ChaveDados), esperadas[i]);
      EXPECT_EQ(linhas[i], CryptString(true, esperadas[i], ChaveDados));
    } else {
      EXPECT_EQ(linhas[i], utf8ToWindows1252(esperadas[i]));
    }
  }
}

// One request with its package row and the index lines expected from it. An empty IMEI in acessos
// is stored as NULL, and colunas overrides the defaults of criarPacote.
struct CasoIndices {
  std::string nome;
  std::string tipoOperacao;
  std::string tipoPessoa;
  int exigeCpfCnpj;
  std::map<std::string, std::string> colunas;
  std::vector<std::pair<std::string, std::string>> acessos;
  std::vector<std::string> dados;
  std::vector<std::string> linhasAcessos;
};

std::vector<std::string> dadosCom(std::vector<std::pair<int, std::string>> trocas) {
  std::vector<std::string> d = {"52998224725",     "operador1", "\"CONFERENCIA\"", "M:2",         "?",
                                "\"CONTRATO\"",    "V",         "PDV77",           "14/12/2026",  "09:08:07",
                                "\"CANAL\"",       "\"IMEI\"",  "123456",          "\"SELECAO\"", "\"IMEIACESSO\"",
                                "\"CODAUXILIAR\"", "1"};
  for (auto& [linha, texto] : trocas) d[static_cast<std::size_t>(linha - 1)] = texto;
  return d;
}

// The second access has no IMEI and must give "11911110002|", with the separator kept. The G and C
// cases also store these rows, yet expect an empty acessos.dat.
const std::vector<std::pair<std::string, std::string>> kTresAcessos = {
    {"11911110001", "350000000000001"}, {"11911110002", ""}, {"11911110003", "350000000000003"}};

// Gives the suite its name. The inherited helpers are public, which lets the lambdas of the
// failure cases call them through a Pacote&.
class Pacote : public PacoteTeste {};

TEST_F(Pacote, IndexFilesOfEachOperationAndPersonKindLineByLine) {
  const std::vector<CasoIndices> casos = {
      {"G sem CPF/CNPJ, pessoa F",
       "G",
       "F",
       1,
       {{"pac_tipo", "G"}, {"pac_cpfcnpj", "NULL"}},
       kTresAcessos,
       dadosCom({{1, ""}, {5, ""}, {7, "G"}}),
       {}},
      {"C, pessoa J",
       "C",
       "J",
       1,
       {{"pac_tipo", "C"}, {"pac_imei", "358240051111110"}},
       kTresAcessos,
       dadosCom({{5, "0 Linha"}, {7, "C"}, {12, "358240051111110"}}),
       {}},
      {"CP sem exigência de CPF/CNPJ",
       "CP",
       "J",
       0,
       {{"pac_tipo", "CP"}, {"pac_pdv", "NULL"}},
       {},
       dadosCom({{1, "NULL"}, {5, "0 Linha"}, {7, "CP"}, {8, "\"OFFLINE\""}}),
       {}},
      {"V, pessoa J, três acessos",
       "V",
       "J",
       -1,
       {{"pac_codigo_auxiliar", "PROMO9"}},
       kTresAcessos,
       dadosCom({{5, "3 Linha"}, {16, "PROMO9"}}),
       {"11911110001|350000000000001", "11911110002|", "11911110003|350000000000003"}},
      {"V, pessoa f, último acesso com IMEI",
       "V",
       "f",
       1,
       {{"pac_selecao", "Seleção Básica"}, {"pac_rg", "NULL"}},
       {{"11911110001", "350000000000001"}, {"11911110002", "350000000000002"}, {"", "350000000000009"}},
       dadosCom({{5, "11911110002"}, {13, "\"RG\""}, {14, "Seleção Básica"}, {15, "350000000000002"}}),
       {"11911110001|350000000000001", "11911110002|350000000000002"}},
      {"V, pessoa F, último acesso sem IMEI",
       "V",
       "F",
       1,
       {},
       {{"11911110005", ""}},
       dadosCom({{5, "11911110005"}}),
       {"11911110005|"}},
  };
  for (const CasoIndices& c : casos) {
    SCOPED_TRACE(c.nome);
    // The cases share one database and one package number, so rows left by the previous case would
    // mix with the new ones.
    sql("DELETE FROM tab_pacotes; DELETE FROM tab_acessos; DELETE FROM tab_acao_marketing; "
        "DELETE FROM tab_documentos_digitalizados");
    // pagina() appends to this vector, and the positions used further down hold only if it starts
    // empty.
    paginas.clear();
    // SetUp runs once for the whole test, so each case must set all three globals or it would
    // inherit those of the case before.
    gloTipoOperacao = c.tipoOperacao;
    gloTipoPessoa = c.tipoPessoa;
    gloExigeCpfCnpj = c.exigeCpfCnpj;
    criarPacote(c.colunas);
    for (const auto& [numero, imei] : c.acessos) acesso(numero, imei);
    marketing(7, 301, "PROMO-A");
    marketing(7, 302, "");
    paginasPadrao();

    ASSERT_EQ(montar(), "True");
    // c refers to the vector's own element, so the subtraction gives its index, 0 to 5, and each
    // case unpacks into a folder of its own.
    const std::string destino = dir.file("aberto-" + std::to_string(&c - casos.data()));
    Conteudo z = abrir(arquivoPacote(), destino);
    // Pages follow dod_ordem and then the page number: document 10 has order 1 and comes before
    // document 20, although 20-1 was stored first.
    const std::vector<std::string> ordem = {"10-1.jpg",          "20-1.jpg",    "20-2.jpg",    "data.dat",
                                            "acaomarketing.dat", "acessos.dat", "arquivos.dat"};
    EXPECT_EQ(z.entradas, ordem);
    conferirIndice("data.dat", z.arquivos["data.dat"], c.dados, true);
    conferirIndice("acessos.dat", z.arquivos["acessos.dat"], c.linhasAcessos, true);
    conferirIndice("acaomarketing.dat", z.arquivos["acaomarketing.dat"], {"7|301|PROMO-A", "7|302|"}, true);

    // Five lines per page in archive order; the images are stored enciphered, their size is
    // that of the stored form.
    std::vector<std::string> imagens;
    // paginas keeps the order of storing, 20-1, 10-1, 20-2, so positions 1, 0, 2 give the archive
    // order.
    const Pagina* porOrdem[] = {&paginas[1], &paginas[0], &paginas[2]};
    for (const Pagina* p : porOrdem) {
      const std::string nome = std::to_string(p->documento) + "-" + std::to_string(p->pagina) + ".jpg";
      imagens.insert(imagens.end(), {nome, std::to_string(p->documento), std::to_string(p->largura),
                                     std::to_string(p->altura), std::to_string(z.arquivos[nome].size())});
      EXPECT_NE(z.arquivos[nome], p->bytes);
      std::string r;
      // Deciphers the extracted copy in place. The result text is not looked at, since the byte
      // comparison below fails if this step did.
      CryptFile(false, destino + "/" + nome, destino + "/", ChaveDados, r);
      EXPECT_EQ(readFileBytes(destino + "/" + nome), p->bytes);
    }
    conferirIndice("arquivos.dat", z.arquivos["arquivos.dat"], imagens, true);

    EXPECT_EQ(coluna("pac_status"), "2");
    // One document code per page, hence 20 twice.
    EXPECT_EQ(coluna("pac_arquivos"), "10|20|20");
    EXPECT_EQ(coluna("pac_data_dig"), "14/12/2026 09:08:07");
    // The digest comes from a separate python3 process, so the test needs python3 on the path.
    EXPECT_EQ(coluna("pac_md5"), md5Python(arquivoPacote()));
    EXPECT_TRUE(fs::exists(arquivoPacote())) << "the work folder stays for the upload";
  }
}

TEST_F(Pacote, PlainModeKeepsLinesAndImagesPlain) {
  // Set after SetUp, which turns it off; TearDown turns it off again for the next test.
  gloProcessamentoOnline = true;
  gloTipoPessoa = "J";
  criarPacote({{"pac_selecao", "Seleção Básica"}});
  acesso("11911110001", "350000000000001");
  marketing(3, 9, "ção");
  paginasPadrao();
  ASSERT_EQ(montar(), "True");

  Conteudo z = abrir(arquivoPacote(), dir.file("aberto"));
  conferirIndice("data.dat", z.arquivos["data.dat"], dadosCom({{5, "1 Linha"}, {14, "Seleção Básica"}}), false);
  // Checks the raw bytes without going through utf8ToWindows1252, which the line comparison relies
  // on. The hex escapes end correctly because the letters after them, "o" and "s", are not hex
  // digits.
  EXPECT_NE(z.arquivos["data.dat"].find("Sele\xe7\xe3o B\xe1sica\r\n"), std::string::npos) << "Windows-1252 bytes";
  conferirIndice("acessos.dat", z.arquivos["acessos.dat"], {"11911110001|350000000000001"}, false);
  conferirIndice("acaomarketing.dat", z.arquivos["acaomarketing.dat"], {"3|9|ção"}, false);
  conferirIndice(
      "arquivos.dat", z.arquivos["arquivos.dat"],
      {"10-1.jpg", "10", "100", "80", std::to_string(paginas[1].bytes.size()), "20-1.jpg", "20", "120", "90",
       std::to_string(paginas[0].bytes.size()), "20-2.jpg", "20", "64", "48", std::to_string(paginas[2].bytes.size())},
      false);
  // pagina() wrote these files enciphered into the work folder even in this mode, so equal bytes
  // show that the build deciphered them.
  EXPECT_EQ(z.arquivos["10-1.jpg"], paginas[1].bytes);
  EXPECT_EQ(z.arquivos["20-2.jpg"], paginas[2].bytes);
  EXPECT_EQ(coluna("pac_md5"), md5Python(arquivoPacote()));
}

TEST_F(Pacote, FailuresReportTheirMessageDeleteTheWorkFolderAndKeepTheRowOpen) {
  struct Caso {
    std::string nome;
    std::function<void(Pacote&)> preparar;
    std::string mensagem;
  };
  const std::vector<Caso> casos = {
      {"sem CPF/CNPJ",
       [](Pacote& t) {
         t.criarPacote({{"pac_cpfcnpj", "NULL"}});
       },
       "Registro sem CPF/CNPJ cadastrado."},
      {"sem usuário",
       [](Pacote& t) {
         t.criarPacote({{"pac_usuario", "NULL"}});
       },
       "Registro sem usuário cadastrado."},
      {"sem tipo",
       [](Pacote& t) {
         t.criarPacote({{"pac_tipo", "NULL"}});
       },
       "Registro sem Tipo de Operação cadastrado."},
      {"linha de outra estação",
       [](Pacote& t) {
         t.criarPacote();
         t.sql("UPDATE tab_pacotes SET pac_owner = 'OUTRA'");
       },
       "Registro sem dados do usuário."},
      {"arquivo da página ausente",
       [](Pacote& t) {
         t.criarPacote();
         fs::remove(t.pasta() + "20-2.jpg");
       },
       "Não conseguiu criar o Arquivo no caminho Indicado"},
      {"página que não é imagem",
       [](Pacote& t) {
         t.criarPacote();
         writeFileBytes(t.pasta() + "10-1.jpg", std::string(5000, 'x'));
       },
       "Não conseguiu ler os dados da Imagem."},
      {"sem páginas",
       [](Pacote& t) {
         t.criarPacote();
         t.sql("DELETE FROM tab_documentos_digitalizados");
       },
       "Registro sem imagem(s) digitalizada(s)."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sql("DELETE FROM tab_pacotes; DELETE FROM tab_documentos_digitalizados");
    paginas.clear();
    // The pages come before preparar because some cases remove or overwrite them. Storing them
    // also creates the work folder again after the previous case's build deleted it.
    paginasPadrao();
    c.preparar(*this);
    EXPECT_EQ(montar(), c.mensagem);
    EXPECT_FALSE(fs::exists(pasta()));
    if (c.nome != "linha de outra estação") {
      EXPECT_EQ(coluna("pac_status"), "-1");
    }
  }
}

TEST_F(Pacote, AnArchiveTooSmallIsRefused) {
  criarPacote();
  // A single 8 by 8 page keeps the archive small. The message carries 4005, whereas MontaZIP
  // called directly gives 4001, so the two refusals can be told apart.
  pagina({10, 1, 1, "jpg", jpegRuido(8, 8, 4), 8, 8});
  EXPECT_EQ(montar(), "Erro na compactação dos arquivos, pacote inválido(L<4005). Favor refazer o processo.");
  EXPECT_FALSE(fs::exists(pasta()));
  EXPECT_EQ(coluna("pac_status"), "-1");
}

// An archive of exactly the wanted size, from one file of noise whose length is adjusted.
std::string montaZipDeTamanho(const TempDir& dir, std::int64_t alvo) {
  const std::string pasta = dir.file("zip") + "/";
  fs::create_directories(pasta);
  // A first guess that leaves 150 bytes for the zip's own structures; the loop corrects it.
  std::int64_t n = alvo - 150;
  std::string r;
  for (int tentativa = 0; tentativa < 30; ++tentativa) {
    std::string ruido(static_cast<std::size_t>(n), '\0');
    // The fixed seed repeats the same noise on each try, so only the length changes. Noise hardly
    // compresses, and the archive therefore grows almost byte for byte with it.
    QRandomGenerator g(7);
    for (char& ch : ruido) ch = static_cast<char>(g.generate() & 0xFF);
    writeFileBytes(pasta + "a.bin", ruido);
    MontaZIP(nullptr, "t.zlt", {pasta + "a.bin"}, pasta, r);
    const std::int64_t tamanho = TamanhoArquivo(pasta + "t.zlt");
    if (tamanho == alvo) return r;
    // Moves the length by the amount missed: for a target of 10240 the first length is 10090, and
    // an archive of 10230 bytes would raise it to 10100.
    n += alvo - tamanho;
  }
  // This text matches no expected message, so a size that was never reached fails the test and
  // says why.
  return "tamanho " + std::to_string(alvo) + " não alcançado";
}

TEST_F(Pacote, MontaZIPSizeLimits) {
  EXPECT_EQ(montaZipDeTamanho(dir, 3000),
            "Erro na compactação dos arquivos, pacote inválido(L<4001). Favor refazer o processo.");
  // The limit lies between these two sizes: 10240 bytes is still refused and 10241 is accepted.
  EXPECT_EQ(montaZipDeTamanho(dir, 10240), "Pacote inválido. Favor refazer o processo.");
  EXPECT_EQ(montaZipDeTamanho(dir, 10241), "True");
  std::string r;
  MontaZIP(nullptr, "u.zlt", {dir.file("nao-existe.bin")}, dir.file("zip") + "/", r);
  EXPECT_EQ(r, "Erro na compactação dos arquivos. Favor refazer o processo.");
}

TEST_F(Pacote, AWorkFolderWithoutAPackageNumberIsNeverDeleted) {
  const std::string outro = gloDiretorioTemp + "77/";
  fs::create_directories(outro);
  writeFileBytes(outro + "77.zlt", "x");
  // An empty number must not yield the temp folder itself, or deleting that path would take the
  // other packages with it.
  EXPECT_EQ(PastaPacote(""), "");
  // Joined to the temp folder, these would name that folder or its parent instead of one package's
  // folder.
  for (const std::string& recusado : {std::string(""), std::string(".."), std::string("77/.."), std::string("/")})
    EXPECT_FALSE(ExcluirPastaPacote(recusado)) << recusado;
  EXPECT_TRUE(fs::exists(outro + "77.zlt"));
  EXPECT_NE(log().find("Pasta de pacote recusada para exclusão"), std::string::npos);

  // A build without a package number leaves the other packages alone.
  std::string r = "inicial";
  MontarPacote(nullptr, "", estacao, r);
  EXPECT_EQ(r, "Registro sem dados do usuário.");
  EXPECT_TRUE(fs::exists(outro + "77.zlt"));

  EXPECT_TRUE(ExcluirPastaPacote("77"));
  EXPECT_FALSE(fs::exists(outro));
  EXPECT_TRUE(fs::exists(gloDiretorioTemp));
}

TEST_F(Pacote, IncluirImagemMessages) {
  std::vector<std::string> linhas;
  std::string r;
  IncluirImagem(nullptr, dir.file("falta.jpg"), "1", ChaveDados, linhas, true, true, r);
  EXPECT_EQ(r, "Arquivo não encotnrado.");
  writeFileBytes(dir.file("ruim.jpg"), "não é imagem");
  IncluirImagem(nullptr, dir.file("ruim.jpg"), "1", ChaveDados, linhas, false, true, r);
  EXPECT_EQ(r, "Problemas lendo as dimensões do arquivo.");
  // Neither failure may leave lines behind, since each page takes five lines in arquivos.dat and a
  // partial group would shift those after it.
  EXPECT_TRUE(linhas.empty());
  EXPECT_EQ(TamanhoArquivo(dir.file("falta.jpg")), 0);
  // The text has 12 characters but 14 bytes, as "ã" and "é" take two bytes each in UTF-8. A
  // missing file counts as 0.
  EXPECT_EQ(TamanhoArquivo(dir.file("ruim.jpg")), 14);
}

}  // namespace
