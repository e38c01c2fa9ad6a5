#pragma once
// Waiting mass packages (status -2) as the mass scan leaves them: a row whose pac_arquivo holds a
// zip of plain page images named "code-sequence.jpg" and provisional index files. The ground of
// the mass-indexing tests.
#include <string>
#include <vector>

#include "tests/workflow/pacote_teste.h"
#include "workflow/indexacao_massa.h"

namespace massa_teste {

using namespace pacote_teste;

struct ImagemMassa {
  std::string nome;   // file name in the archive
  std::string bytes;  // the plain image
  int largura;
  int altura;
};

// Two pages of document 7 and one of document 12, noise so that the archive stays big.
inline std::vector<ImagemMassa> imagensPadrao(quint32 semente = 1) {
  return {{"7-1.jpg", jpegRuido(120, 90, semente), 120, 90},
          {"7-2.jpg", jpegRuido(100, 80, semente + 1), 100, 80},
          {"12-1.jpg", jpegRuido(64, 48, semente + 2), 64, 48}};
}

class MassaTeste : public PacoteTeste {
 public:
  // A waiting row with the images and provisional index files zipped into its pac_arquivo.
  void pacoteEsperando(const std::string& id, const std::vector<ImagemMassa>& imagens,
                       std::map<std::string, std::string> colunas = {}) {
    std::map<std::string, std::string> v = {
        {"pac_tipo", "V"},          {"pac_usuario", "operador1"},    {"pac_pdv", "PDV77"},     {"pac_cpfcnpj", "NULL"},
        {"pac_selecao", "Seleção"}, {"pac_codigo_auxiliar", "NULL"}, {"pac_tipo_infpdv", "2"}, {"pac_versao", "3.0.1"}};
    for (auto& [k, valor] : colunas) v[k] = valor;
    std::string nomes = "pac_id, pac_owner, pac_status, pac_tentativas, pac_ultimo_erro",
                valores = id + ", " + TextoSQL(estacao) + ", -2, 0, 'Falta Indexar.'";
    for (auto& [k, valor] : v) {
      nomes += ", " + k;
      const bool numero = k == "pac_tipo_infpdv";
      valores += ", " + (valor == "NULL" || numero ? valor : TextoSQL(valor));
    }
    sql("INSERT INTO tab_pacotes (" + nomes + ") VALUES (" + valores + ")");
    const std::string origem = dir.file("origem-" + id) + "/";
    fs::create_directories(origem);
    std::vector<std::string> arquivos;
    for (const ImagemMassa& i : imagens) {
      writeFileBytes(origem + i.nome, i.bytes);
      arquivos.push_back(origem + i.nome);
    }
    for (const char* indice : {"acaomarketing.dat", "acessos.dat", "data.dat", "arquivos.dat"}) {
      writeFileBytes(origem + indice, std::string("provisorio ") + indice + "\r\n");
      arquivos.push_back(origem + indice);
    }
    const std::string zipado = dir.file("origem-" + id + ".zlt");
    zip::addFiles(zipado, arquivos);
    armazenar(id, zipado);
  }

  // Stores a file as the row's archive.
  void armazenar(const std::string& id, const std::string& arquivo) {
    std::string r;
    InserirArquivoDB(nullptr, "zaltor", "tab_pacotes", "pac_id = " + id, "pac_arquivo", arquivo, gloArquivoLog,
                     ChaveDados, r);
    ASSERT_EQ(r, "True");
  }

  void acessoDe(const std::string& id, const std::string& numero, const std::string& imei) {
    sql("INSERT INTO tab_acessos (pac_id, ace_acesso, ace_imei) VALUES (" + id + ", " +
        (numero.empty() ? "NULL" : TextoSQL(numero)) + ", " + (imei.empty() ? "NULL" : TextoSQL(imei)) + ")");
  }

  std::string colunaDe(const std::string& id, const std::string& nome) {
    auto q = CriarQueryDB("qryTesteMassa");
    std::string r;
    ConsultarDB(nullptr, "SELECT " + nome + " FROM tab_pacotes WHERE pac_id = " + id, gloArquivoLog, "zaltor",
                ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    if (q->isEmpty()) return "<sem linha>";
    q->first();
    return q->fieldByName(nome).isNull() ? "<NULL>" : q->fieldByName(nome).asString();
  }

  // The archive bytes kept in the row, or "<NULL>".
  std::string arquivoDe(const std::string& id) {
    engine::ResultSet rs = cru("SELECT pac_arquivo FROM tab_pacotes WHERE pac_id = " + id);
    if (rs.rows.empty()) return "<sem linha>";
    engine::Field f(rs.columns[0], &rs.rows[0][0]);
    return f.isNull() ? "<NULL>" : f.asBytes();
  }

  int contar(const std::string& sqlContagem) {
    auto rs = cru(sqlContagem);
    if (rs.rows.empty() || !std::holds_alternative<std::int64_t>(rs.rows[0][0])) return -1;
    return static_cast<int>(std::get<std::int64_t>(rs.rows[0][0]));
  }
};

}  // namespace massa_teste
