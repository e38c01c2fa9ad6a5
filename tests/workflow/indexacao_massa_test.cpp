// The mass package's members on a real station database: data.dat, acessos.dat, acaomarketing.dat
// and arquivos.dat line by line (enciphered and plain), the archive list's order, the images'
// stored form under the two flags; and the unpacking of a waiting package's archive.
#include <gtest/gtest.h>

#include <QProcess>
#include <functional>

#include "tests/workflow/massa_teste.h"

namespace {

using namespace massa_teste;

// Every line of an index file against the expected text: the exact enciphered bytes (or the plain
// Windows-1252 bytes) and the deciphered text.
void conferirLinhas(const std::string& nome, const std::string& bytes, const std::vector<std::string>& esperadas,
                    bool cifrado) {
  // The size check comes first because the loop indexes both lists by i. A failed ASSERT leaves
  // only this helper, and the calling test goes on.
  SCOPED_TRACE(nome);
  const std::vector<std::string> linhas = linhasCRLF(bytes);
  ASSERT_EQ(linhas.size(), esperadas.size());
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    SCOPED_TRACE("linha " + std::to_string(i + 1));
    if (cifrado) {
      EXPECT_EQ(CryptString(false, linhas[i], ChaveDados), esperadas[i]);
      // Comparing in this direction as well relies on enciphering being repeatable: the same text
      // and key must give the same bytes.
      EXPECT_EQ(linhas[i], CryptString(true, esperadas[i], ChaveDados));
    } else {
      EXPECT_EQ(linhas[i], utf8ToWindows1252(esperadas[i]));
    }
  }
}

std::vector<std::string> nomes(const std::vector<std::string>& caminhos) {
  std::vector<std::string> r;
  for (const auto& c : caminhos) r.push_back(fs::path(c).filename().string());
  return r;
}

class IndexacaoMassa : public MassaTeste {
 public:
  // The mass folder of package 41 as ExtrairPacote leaves it, with a left-over archive of an
  // earlier attempt and an image whose extension is upper case.
  void prepararPasta() {
    // Extraction has to come first. ExtrairPacote takes an existing folder as it is, so writing
    // the extra files earlier would keep the package's images from being unpacked.
    pacoteEsperando(pacId, imagensPadrao());
    ASSERT_EQ(ExtrairPacote(pacId), "True");
    writeFileBytes(pasta() + pacId + ".zlt", "arquivo antigo");
    extra = jpegRuido(40, 30, 9);
    writeFileBytes(pasta() + "Z1-1.JPG", extra);
  }

  bool montar(bool descriptografar, bool criptografar, std::vector<std::string>& arquivos, std::string& r) {
    // The marker text shows that the call replaces r and does not append to it or leave it alone.
    r = "inicial";
    return MontarPacoteIndexado(nullptr, gloDiretorioTemp + pacId, arquivos, pacId, descriptografar, criptografar, r);
  }

  // The plain bytes of Z1-1.JPG, kept for comparison after the folder's copy may have been
  // enciphered in place.
  std::string extra;
};

// The order ignores case: by byte value Z1-1.JPG would come before acaomarketing.dat, yet it
// follows data.dat. arquivos.dat stands outside the sorting, at the end.
const std::vector<std::string> kOrdem = {"12-1.jpg",    "7-1.jpg",  "7-2.jpg",  "acaomarketing.dat",
                                         "acessos.dat", "data.dat", "Z1-1.JPG", "arquivos.dat"};

TEST_F(IndexacaoMassa, MembersLineByLineArchiveListInNameOrderAndImagesEncipheredForTheSend) {
  prepararPasta();
  acessoDe(pacId, "", "359999999999999");  // a row without a number gives no line
  // A number without its second value keeps the separator, giving the line "11911110001|".
  acessoDe(pacId, "11911110001", "");
  acessoDe(pacId, "11911110002", "350000000000002");

  std::vector<std::string> arquivos;
  std::string r;
  ASSERT_TRUE(montar(false, true, arquivos, r)) << r;
  // On success r carries the first two characters of each image name, in list order and with
  // repeats: 12-1.jpg gives "12", 7-1.jpg and 7-2.jpg both give "7-".
  EXPECT_EQ(r, "12|7-|7-|Z1|");
  EXPECT_EQ(nomes(arquivos), kOrdem);
  // pasta() ends in a separator, so its parent_path is the folder itself and every listed file
  // must lie directly in it.
  for (const auto& a : arquivos) EXPECT_EQ(fs::path(a).parent_path(), fs::path(pasta()).parent_path());

  // With no lines to write, the file is still created and still listed, with zero bytes.
  conferirLinhas("acaomarketing.dat", readFileBytes(pasta() + "acaomarketing.dat"), {}, true);
  EXPECT_EQ(readFileBytes(pasta() + "acaomarketing.dat"), "");
  conferirLinhas("acessos.dat", readFileBytes(pasta() + "acessos.dat"), {"11911110001|", "11911110002|350000000000002"},
                 true);
  // Empty columns give their keywords; an empty CPF stays an empty line.
  conferirLinhas("data.dat", readFileBytes(pasta() + "data.dat"),
                 {"", "operador1", "\"CONFERENCIA\"", "M:1", "11911110001", "\"CONTRATO\"", "V", "PDV77", "14/12/2026",
                  "09:08:07", "\"CANAL\"", "\"IMEI\"", "\"RG\"", "Seleção", "\"IMEIACESSO\"", "\"CODAUXILIAR\"", "2"},
                 true);

  // Images enciphered in place; arquivos.dat gives the stored size, in the archive's order.
  const auto imagens = imagensPadrao();
  struct Esperada {
    std::string nome, codigo, bytes;
    int largura, altura;
  };
  // imagensPadrao returns 7-1, 7-2, 12-1, while the archive goes by name, hence the indexes 2, 0,
  // 1.
  const std::vector<Esperada> ordem = {{"12-1.jpg", "12", imagens[2].bytes, 64, 48},
                                       {"7-1.jpg", "7-", imagens[0].bytes, 120, 90},
                                       {"7-2.jpg", "7-", imagens[1].bytes, 100, 80},
                                       {"Z1-1.JPG", "Z1", extra, 40, 30}};
  std::vector<std::string> linhas;
  for (const Esperada& e : ordem) {
    const std::string guardado = readFileBytes(pasta() + e.nome);
    EXPECT_NE(guardado, e.bytes) << e.nome;
    // Five lines per image. Width and height are those of the plain picture, but the size is that
    // of the enciphered file, so it has to be read from the folder after the call.
    linhas.insert(linhas.end(), {e.nome, e.codigo, std::to_string(e.largura), std::to_string(e.altura),
                                 std::to_string(guardado.size())});
    // CryptFile works in place, so a copy is deciphered and the folder keeps the enciphered images
    // for the zip below.
    const std::string copia = dir.file("copia-" + e.nome);
    writeFileBytes(copia, guardado);
    std::string rc;
    CryptFile(false, copia, dir.file(""), ChaveDados, rc);
    EXPECT_EQ(readFileBytes(copia), e.bytes) << e.nome;
  }
  conferirLinhas("arquivos.dat", readFileBytes(pasta() + "arquivos.dat"), linhas, true);

  // The zip of that list: name order, arquivos.dat once and last, no left-over archive inside.
  std::string rz;
  MontaZIP(nullptr, pacId + ".zlt", arquivos, pasta(), rz);
  ASSERT_EQ(rz, "True");
  std::vector<std::string> entradas;
  for (const auto& e : zip::list(arquivoPacote())) entradas.push_back(e.name);
  // The zip must keep the order of the list it was given, and 41.zlt, though it lay in the same
  // folder, must not become an entry.
  EXPECT_EQ(entradas, kOrdem);
}

TEST_F(IndexacaoMassa, PlainModeAndTheMassScansFlagsKeepLinesAndImagesPlain) {
  struct Caso {
    std::string nome;
    bool online, descriptografar, criptografar;
    bool linhasCifradas;
  };
  // Lines and images follow different switches. Online processing keeps both plain even with
  // criptografar true. Offline with criptografar false enciphers the lines but leaves the images
  // as they are.
  const std::vector<Caso> casos = {
      {"processamento online, envio", true, false, true, false},
      {"digitalização em massa", false, false, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sql("DELETE FROM tab_pacotes; DELETE FROM tab_acessos");
    // The folder must go as well as the rows, because extraction would otherwise reuse the
    // previous case's files, index files included.
    ExcluirPastaPacote(pacId);
    gloProcessamentoOnline = c.online;
    prepararPasta();
    // The statement needs no WHERE because the tables were just emptied and hold only this
    // package. A null pac_pdv becomes "OFFLINE", while the other nulls give keywords close to
    // their column names.
    sql("UPDATE tab_pacotes SET pac_cpfcnpj = '52998224725', pac_pdv = NULL, pac_selecao = NULL, "
        "pac_codigo_auxiliar = 'AUX 9', pac_tipo_infpdv = NULL");
    acessoDe(pacId, "11911110003", "350000000000003");
    std::vector<std::string> arquivos;
    std::string r;
    ASSERT_TRUE(montar(c.descriptografar, c.criptografar, arquivos, r)) << r;
    EXPECT_EQ(nomes(arquivos), kOrdem);
    conferirLinhas("data.dat", readFileBytes(pasta() + "data.dat"),
                   {"52998224725", "operador1", "\"CONFERENCIA\"", "M:1", "11911110003", "\"CONTRATO\"", "V",
                    "\"OFFLINE\"", "14/12/2026", "09:08:07", "\"CANAL\"", "\"IMEI\"", "\"RG\"", "\"SELECAO\"",
                    "\"IMEIACESSO\"", "AUX 9", "\"TIPOINFPDV\""},
                   c.linhasCifradas);
    conferirLinhas("acessos.dat", readFileBytes(pasta() + "acessos.dat"), {"11911110003|350000000000003"},
                   c.linhasCifradas);
    const auto imagens = imagensPadrao();
    // Images must be byte for byte the originals here, so the sizes expected in arquivos.dat below
    // are the plain ones.
    EXPECT_EQ(readFileBytes(pasta() + "7-1.jpg"), imagens[0].bytes);
    EXPECT_EQ(readFileBytes(pasta() + "Z1-1.JPG"), extra);
    conferirLinhas("arquivos.dat", readFileBytes(pasta() + "arquivos.dat"),
                   {"12-1.jpg", "12", "64",  "48", std::to_string(imagens[2].bytes.size()),
                    "7-1.jpg",  "7-", "120", "90", std::to_string(imagens[0].bytes.size()),
                    "7-2.jpg",  "7-", "100", "80", std::to_string(imagens[1].bytes.size()),
                    "Z1-1.JPG", "Z1", "40",  "30", std::to_string(extra.size())},
                   c.linhasCifradas);
  }
}

TEST_F(IndexacaoMassa, FailuresAnswerFalseWithTheirMessage) {
  // The list starts with an entry to show that a failing call empties it, so a caller cannot go on
  // with files from an earlier run.
  std::vector<std::string> arquivos = {"antigo"};
  std::string r;
  // No folder, a number that is not one, no row.
  EXPECT_FALSE(montar(false, true, arquivos, r));
  EXPECT_NE(r.find("Pasta do pacote não encontrada"), std::string::npos) << r;
  EXPECT_TRUE(arquivos.empty());
  // With the folder in place, the calls below get past the first check and reach the number and
  // the row.
  fs::create_directories(pasta());
  EXPECT_FALSE(MontarPacoteIndexado(nullptr, pasta(), arquivos, "41 OR 1=1", false, true, r));
  EXPECT_NE(r.find("Número de pacote inválido"), std::string::npos) << r;
  // This test never stores a package, so the folder exists but the row does not. The message to
  // the caller is bare, while the log adds the routine and the package number.
  EXPECT_FALSE(montar(false, true, arquivos, r));
  EXPECT_EQ(r, "Registro do pacote não encontrado.");
  EXPECT_NE(log().find("MONTARPACOTEINDEXADO=> Registro do pacote não encontrado. Pacote: 41"), std::string::npos);
}

// A zip written by python3's zipfile with the given entries (name, bytes), for names our own zip
// writer never writes.
void zipPython(const std::string& arquivo, const std::vector<std::pair<std::string, std::string>>& entradas,
               const std::string& pastaTeste) {
  // Paths and entry names go into the script inside single quotes as they are, so they must hold
  // no quote or backslash. The helper returns void because ASSERT needs it, so each caller builds
  // the archive path itself.
  std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
  int n = 0;
  for (const auto& [nome, bytes] : entradas) {
    // The bytes lie on disk under a neutral name such as py-0, and the second argument of z.write
    // gives the entry its name, so "../fora.jpg" exists only inside the zip.
    const std::string origem = pastaTeste + "/py-" + std::to_string(n++);
    writeFileBytes(origem, bytes);
    script += "z.write('" + origem + "','" + nome + "')\n";
  }
  script += "z.close()\n";
  QProcess p;
  // With -c, Python puts the first extra argument in sys.argv[1], where the script looks for the
  // archive path.
  p.start("python3", {"-c", QString::fromStdString(script), QString::fromStdString(arquivo)});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST_F(IndexacaoMassa, AnArchiveThatCannotBeUnpackedLeavesNoFolderKeepsTheRowAndTheNextLoadRetries) {
  struct Caso {
    std::string nome;
    // Called once the row exists. An empty path stands for a row whose archive column is null.
    std::function<std::string(IndexacaoMassa&)> arquivo;  // the bad archive to store
    std::string mensagem;
  };
  const std::vector<Caso> casos = {
      {"arquivo danificado",
       [](IndexacaoMassa& t) {
         const std::string bom = t.dir.file("bom.zlt");
         const std::string origem = t.dir.file("7-1.jpg");
         writeFileBytes(origem, jpegRuido(200, 200, 5));
         zip::addFiles(bom, {origem});
         std::string bytes = readFileBytes(bom);
         // A zip keeps its directory at the end, so cutting off the second half removes the list
         // of entries.
         bytes.resize(bytes.size() / 2);
         writeFileBytes(t.dir.file("danificado.zlt"), bytes);
         return t.dir.file("danificado.zlt");
       },
       "Erro descompactando o pacote"},
      {"entrada ../",
       [](IndexacaoMassa& t) {
         // The good entry comes first, so unpacking could get as far as 7-1.jpg before it meets
         // the bad name. Even then no folder may remain.
         zipPython(t.dir.file("fora.zlt"), {{"7-1.jpg", jpegRuido(50, 50, 6)}, {"../fora.jpg", "fora"}},
                   t.dir.path().string());
         return t.dir.file("fora.zlt");
       },
       "Erro descompactando o pacote"},
      {"sem arquivo na linha", [](IndexacaoMassa&) { return std::string(); }, "Erro descompactando o pacote"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sql("DELETE FROM tab_pacotes");
    pacoteEsperando(pacId, imagensPadrao());
    const std::string ruim = c.arquivo(*this);
    if (ruim.empty()) {
      sql("UPDATE tab_pacotes SET pac_arquivo = NULL WHERE pac_id = " + pacId);
    } else {
      armazenar(pacId, ruim);
    }
    // Read before the attempt, so the comparison below shows that a failed extraction does not
    // alter the stored archive.
    const std::string guardado = arquivoDe(pacId);

    const std::string r = ExtrairPacote(pacId);
    // rfind from position 0 tests for a prefix, so the message may go on with details of the
    // failure.
    EXPECT_EQ(r.rfind(c.mensagem, 0), 0u) << r;
    EXPECT_FALSE(fs::exists(pasta())) << "no partial folder for Avançar to send";
    EXPECT_TRUE(fs::is_empty(gloDiretorioTemp)) << "no staging folder left behind";
    // gloDiretorioTemp ends in a separator: the first parent_path gives the folder itself, the
    // second the one above, where ../fora.jpg would land if unpacked straight into it. The empty
    // check above covers a landing from a subfolder.
    EXPECT_FALSE(fs::exists(fs::path(gloDiretorioTemp).parent_path().parent_path() / "fora.jpg"));
    EXPECT_EQ(arquivoDe(pacId), guardado);
    EXPECT_EQ(colunaDe(pacId, "pac_status"), "-2");
    EXPECT_NE(log().find("EXTRAIRPACOTE=> " + r), std::string::npos);

    // The row's archive repaired: the next load unpacks it.
    const std::string origem = dir.file("reparo-" + std::to_string(&c - casos.data()));
    fs::create_directories(origem);
    const auto imagens = imagensPadrao();
    std::vector<std::string> arquivos;
    for (const auto& i : imagens) {
      writeFileBytes(origem + "/" + i.nome, i.bytes);
      arquivos.push_back(origem + "/" + i.nome);
    }
    zip::addFiles(origem + ".zlt", arquivos);
    armazenar(pacId, origem + ".zlt");
    // This can only unpack because the failed attempt left no folder; a leftover would have been
    // taken as the finished package.
    ASSERT_EQ(ExtrairPacote(pacId), "True");
    EXPECT_EQ(readFileBytes(pasta() + "7-2.jpg"), imagens[1].bytes);
    EXPECT_EQ(nomes(ImagensPastaPacote(pasta())), (std::vector<std::string>{"12-1.jpg", "7-1.jpg", "7-2.jpg"}));
    // Without this, the next case's bad archive would be hidden by an existing folder and
    // ExtrairPacote would answer "True".
    ExcluirPastaPacote(pacId);
  }
}

TEST_F(IndexacaoMassa, AnExistingFolderIsUsedAsItIs) {
  pacoteEsperando(pacId, imagensPadrao());
  fs::create_directories(pasta());
  writeFileBytes(pasta() + "7-1.jpg", "editado");
  ASSERT_EQ(ExtrairPacote(pacId), "True");
  EXPECT_EQ(readFileBytes(pasta() + "7-1.jpg"), "editado");
  // The folder is not topped up either: an image missing from it stays missing, so a picture
  // removed by the operator does not return on the next load.
  EXPECT_FALSE(fs::exists(pasta() + "7-2.jpg"));
  EXPECT_NE(ExtrairPacote("../41"), "True");
}

TEST(LayoutIndexacaoMassa, PhoneCpfBothAndNeither) {
  // In all three lists the index is the control: 0 and 1 phone label and edit, 2 and 3 CPF label
  // and edit, 4 the left column, 5 the large area, 6 to 8 the buttons. Only a value of 1 shows a
  // field; 0 and -1 both hide it.
  struct Caso {
    std::string nome;
    int acesso, cpf;
    std::vector<Retangulo> controles;
    std::vector<bool> visivel;
    std::vector<int> ordemTab;
  };
  // Panel 650 x 300; labels 13 high (60 and 25 wide), edits 21 high, buttons 75 x 25.
  const Retangulo b90Topo0{131, 0, 75, 25}, b180Topo0{207, 0, 75, 25}, excluirTopo0{524, 0, 105, 25};
  const Retangulo b90Topo5{131, 5, 75, 25}, b180Topo5{207, 5, 75, 25}, excluirTopo5{524, 5, 105, 25};
  // Visible fields stack downwards. With both, the phone label at 5 puts its edit at 5 + 13 + 1 =
  // 19, the CPF label at 19 + 21 + 1 = 41, its edit at 55 and the left column at 76. The large
  // area starts one pixel below the buttons: 5 + 25 + 1 = 31. Tab numbers stay fixed when a field
  // is hidden, so the left column is 2 in every case.
  const std::vector<Caso> casos = {
      {"nenhum",
       0,
       -1,
       {{10, 0, 60, 13},
        {10, 0, 110, 21},
        {10, 0, 25, 13},
        {10, 0, 110, 21},
        {10, 4, 110, 296},
        {121, 26, 519, 274},
        b90Topo0,
        b180Topo0,
        excluirTopo0},
       {false, false, false, false, true, true, true, true, true},
       {-1, -1, -1, -1, 2, 6, 3, 4, 5}},
      {"telefone",
       1,
       0,
       {{10, 5, 60, 13},
        {10, 19, 110, 21},
        {10, 0, 25, 13},
        {10, 0, 110, 21},
        {10, 40, 110, 255},
        {121, 31, 519, 264},
        b90Topo5,
        b180Topo5,
        excluirTopo5},
       {true, true, false, false, true, true, true, true, true},
       {-1, 0, -1, -1, 2, 6, 3, 4, 5}},
      {"CPF",
       -1,
       1,
       {{10, 0, 60, 13},
        {10, 0, 110, 21},
        {10, 5, 25, 13},
        {10, 19, 110, 21},
        {10, 40, 110, 260},
        {121, 26, 519, 274},
        b90Topo0,
        b180Topo0,
        excluirTopo0},
       {false, false, true, true, true, true, true, true, true},
       {-1, -1, -1, 1, 2, 6, 3, 4, 5}},
      {"ambos",
       1,
       1,
       {{10, 5, 60, 13},
        {10, 19, 110, 21},
        {10, 41, 25, 13},
        {10, 55, 110, 21},
        {10, 76, 110, 219},
        {121, 31, 519, 264},
        b90Topo5,
        b180Topo5,
        excluirTopo5},
       {true, true, true, true, true, true, true, true, true},
       {-1, 0, -1, 1, 2, 6, 3, 4, 5}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EntradaLayoutIndexacaoMassa e;
    e.LarguraPainel = 650;
    e.AlturaPainel = 300;
    e.ExigeAcesso = c.acesso;
    e.ExigeCpfCnpj = c.cpf;
    e.AlturaRotulo = 13;
    e.LarguraRotuloAcesso = 60;
    e.LarguraRotuloCpf = 25;
    e.AlturaEdit = 21;
    const LayoutIndexacaoMassa l = CalcularLayoutIndexacaoMassa(e);
    for (int i = 0; i < LayoutIndexacaoMassa::kControles; ++i) {
      SCOPED_TRACE("controle " + std::to_string(i));
      const Retangulo& r = l.Controles[i];
      const Retangulo& x = c.controles[static_cast<std::size_t>(i)];
      // Compared as plain numbers, so a failure prints left, top, width and height side by side.
      EXPECT_EQ(std::vector<int>({r.Left, r.Top, r.Width, r.Height}),
                std::vector<int>({x.Left, x.Top, x.Width, x.Height}));
      EXPECT_EQ(l.Visivel[i], c.visivel[static_cast<std::size_t>(i)]);
      EXPECT_EQ(l.OrdemTab[i], c.ordemTab[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace
