#include "workflow/montar_pacote.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/janelas.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/os/file_streams.h"
#include "platform/os/process_end.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/parametros.h"
#include "workflow/pedido_atual.h"
#include "workflow/untZaltorFuncoes.h"

namespace fs = std::filesystem;

namespace {

std::function<QDateTime()> gRelogio;

QDateTime agora() { return MomentoPacote(); }

bool tipoSemAcessos() { return gloTipoOperacao == "C" || gloTipoOperacao == "CP" || gloTipoOperacao == "G"; }

// The 17 lines of data.dat from the row in Query; Erro gets the message of the first failure.
std::vector<std::string> linhasDados(const engine::Query& q, std::size_t qtdAcessos, const std::string& ultimoAcesso,
                                     const std::string& ultimoImei, const QDateTime& momento, std::string& Erro) {
  auto col = [&q](const char* nome) { return q.fieldByName(nome).asString(); };
  std::vector<std::string> l;
  const bool pessoaFisica = MaiusculasAscii(gloTipoPessoa) == "F";

  std::string cpf = col("pac_cpfcnpj");
  if (gloExigeCpfCnpj == 0) {
    cpf = "NULL";
  } else if (cpf.empty() && gloTipoOperacao != "G") {
    Erro = "Registro sem CPF/CNPJ cadastrado.";
    return {};
  }
  l.push_back(cpf);
  const std::string usuario = col("pac_usuario");
  if (usuario.empty()) {
    Erro = "Registro sem usuário cadastrado.";
    return {};
  }
  l.push_back(usuario);
  l.push_back("\"CONFERENCIA\"");
  l.push_back("M:" + std::to_string(gloQuantidade));
  l.push_back(pessoaFisica ? ultimoAcesso : std::to_string(qtdAcessos) + " " + gloCaptionMsisdn);
  l.push_back("\"CONTRATO\"");
  const std::string tipo = col("pac_tipo");
  if (tipo.empty()) {
    Erro = "Registro sem Tipo de Operação cadastrado.";
    return {};
  }
  l.push_back(tipo);
  l.push_back(ValorOuPalavra(col("pac_pdv"), "OFFLINE"));
  l.push_back(momento.toString("dd/MM/yyyy").toStdString());
  l.push_back(momento.toString("HH:mm:ss").toStdString());
  l.push_back("\"CANAL\"");
  l.push_back(ValorOuPalavra(col("pac_imei"), "IMEI"));
  l.push_back(ValorOuPalavra(col("pac_rg"), "RG"));
  l.push_back(ValorOuPalavra(col("pac_selecao"), "SELECAO"));
  l.push_back(pessoaFisica && !ultimoImei.empty() ? ultimoImei : "\"IMEIACESSO\"");
  l.push_back(ValorOuPalavra(col("pac_codigo_auxiliar"), "CODAUXILIAR"));
  l.push_back(ValorOuPalavra(col("pac_tipo_infpdv"), "TIPOINFPDV"));
  return l;
}

}  // namespace

QDateTime MomentoPacote() { return gRelogio ? gRelogio() : QDateTime::currentDateTime(); }

namespace pacote_testing {
void DefinirRelogio(std::function<QDateTime()> relogio) { gRelogio = std::move(relogio); }
}  // namespace pacote_testing

bool EscreverArquivoIndice(const std::string& Arquivo, const std::vector<std::string>& Linhas, bool Cifrar,
                           const std::string& Chave) {
  std::string bytes;
  for (const std::string& l : Linhas) {
    bytes += Cifrar ? CryptString(true, l, Chave) : utf8ToWindows1252(l);
    bytes += "\r\n";
  }
  os::OutputFile out(Arquivo);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

void MontarPacote(QObject* Owner, const std::string& PacId, const std::string& NomeEstacao, std::string& Resultado) {
  const std::string pasta = PastaPacote(PacId);
  const bool cifrar = !gloProcessamentoOnline;
  const std::string dono = TextoSQL(NomeEstacao);
  Janelas().MostrarProgresso(Owner, "\r\n\r\nMontando pacote para envio. Aguarde...");
  QCoreApplication::processEvents();

  // Every failure from here on deletes the work folder and closes the progress window.
  auto falhar = [&](const std::string& mensagem) {
    Resultado = mensagem;
    ExcluirPastaPacote(PacId);
    Janelas().FecharProgresso();
  };

  try {
    // The number goes into statements and paths: digits only.
    if (pasta.empty() || !SomenteDigitos(PacId))
      return falhar("Registro sem dados do usuário.");
    auto q = CriarQueryDB("qryMontarPacote" + PacId);
    std::string r;

    // Marketing actions.
    if (VerificarConexao()) {
      Janelas().FecharProgresso();
      return;
    }
    ConsultarDB(Owner, " SELECT * FROM tab_acao_marketing WHERE amk_pacote = " + PacId, gloArquivoLog, gloNomeDB,
                ChaveDados, q.get(), r);
    if (r != "True") return falhar("Erro consultando ação de marketing.");
    std::vector<std::string> marketing;
    for (q->first(); !q->eof(); q->next())
      marketing.push_back(q->fieldByName("amk_consulta_oracle").asString() + "|" +
                          q->fieldByName("amk_codigo").asString() + "|" +
                          q->fieldByName("amk_codigo_promocional").asString());
    if (!EscreverArquivoIndice(pasta + "acaomarketing.dat", marketing, cifrar, ChaveDados))
      return falhar("Faltando o arquivo <<acaomarketing.dat>>");

    // Accesses.
    std::vector<std::string> acessos;
    std::string ultimoAcesso, ultimoImei;
    if (!tipoSemAcessos()) {
      if (VerificarConexao()) {
        Janelas().FecharProgresso();
        return;
      }
      ConsultarDB(Owner, " SELECT * FROM tab_acessos WHERE pac_id = " + PacId + " ORDER BY ace_id", gloArquivoLog,
                  gloNomeDB, ChaveDados, q.get(), r);
      if (r != "True") return falhar("Erro consultando " + gloCaptionMsisdn + ".");
      for (q->first(); !q->eof(); q->next()) {
        const std::string acesso = q->fieldByName("ace_acesso").asString();
        if (acesso.empty()) continue;
        ultimoAcesso = acesso;
        ultimoImei = q->fieldByName("ace_imei").asString();
        acessos.push_back(acesso + "|" + ultimoImei);
      }
    }
    if (!EscreverArquivoIndice(pasta + "acessos.dat", acessos, cifrar, ChaveDados))
      return falhar("Faltando o arquivo <<acessos.dat>>");
    Janelas().AtualizarProgresso("\r\n\r\nMontando pacote para envio. Aguarde...", 5);

    // The package row.
    if (VerificarConexao()) {
      Janelas().FecharProgresso();
      return;
    }
    ConsultarDB(Owner,
                "SELECT pac_tipo, pac_usuario, pac_pdv, pac_cpfcnpj, pac_rg, pac_imei, pac_selecao, "
                "pac_codigo_auxiliar, pac_tipo_infpdv FROM tab_pacotes WHERE pac_id = " +
                    PacId + " AND pac_owner = " + dono,
                gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    if (r != "True") return falhar(r);
    if (q->isEmpty()) return falhar("Registro sem dados do usuário.");
    q->first();
    std::string erro;
    const std::vector<std::string> dados = linhasDados(*q, acessos.size(), ultimoAcesso, ultimoImei, agora(), erro);
    if (!erro.empty()) return falhar(erro);
    if (!EscreverArquivoIndice(pasta + "data.dat", dados, cifrar, ChaveDados))
      return falhar("Faltando o arquivo <<data.dat>>");
    Janelas().AtualizarProgresso("\r\n\r\nMontando pacote para envio. Aguarde...", 15);

    // The pages, in the order the operator organised them.
    if (VerificarConexao()) {
      Janelas().FecharProgresso();
      return;
    }
    ConsultarDB(Owner,
                "SELECT doc_codigo, dod_pagina, dod_extencao FROM tab_documentos_digitalizados "
                "WHERE dod_arquivo IS NOT NULL AND dod_owner = " +
                    dono + " ORDER BY dod_ordem, dod_pagina",
                gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    if (r != "True") return falhar("Erro na Consulta a(s) Imagen(s) digitalizadas.");
    if (q->isEmpty()) return falhar("Registro sem imagem(s) digitalizada(s).");
    std::vector<std::string> arquivos, linhasImagens;
    std::string codigos;
    for (q->first(); !q->eof(); q->next()) {
      const std::string codigo = q->fieldByName("doc_codigo").asString();
      QString extensao = QString::fromStdString(q->fieldByName("dod_extencao").asString()).toLower();
      const std::string arquivo =
          pasta + codigo + "-" + q->fieldByName("dod_pagina").asString() + "." + extensao.toStdString();
      std::error_code ec;
      if (!fs::is_regular_file(arquivo, ec)) return falhar("Não conseguiu criar o Arquivo no caminho Indicado");
      std::string ri;
      IncluirImagem(Owner, arquivo, codigo, ChaveDados, linhasImagens, true, true, ri);
      if (ri != "True") return falhar("Não conseguiu ler os dados da Imagem.");
      codigos += (codigos.empty() ? "" : "|") + codigo;
      arquivos.push_back(arquivo);
    }
    if (linhasImagens.empty() || !EscreverArquivoIndice(pasta + "arquivos.dat", linhasImagens, false, ""))
      return falhar("Não conseguiu salvar os dados da Imagens da digitalização.");
    Janelas().AtualizarProgresso("\r\n\r\nMontando pacote para envio. Aguarde...", 25);

    for (const char* indice : {"data.dat", "acaomarketing.dat", "acessos.dat", "arquivos.dat"}) {
      std::error_code ec;
      if (!fs::is_regular_file(pasta + indice, ec)) return falhar("Faltando o arquivo <<" + std::string(indice) + ">>");
      arquivos.push_back(pasta + indice);
    }

    const std::string nomeArquivo = PacId + ".zlt";
    std::string rz;
    MontaZIP(Owner, nomeArquivo, arquivos, pasta, rz);
    if (rz != "True") return falhar(rz);
    Janelas().AtualizarProgresso("\r\n\r\nMontando pacote para envio. Aguarde...", 75);

    const std::string md5 = Md5Arquivo(pasta + nomeArquivo);
    if (VerificarConexao()) {
      Janelas().FecharProgresso();
      return;
    }
    AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
              "UPDATE tab_pacotes SET pac_status = 2, pac_data_dig = " +
                  TextoSQL(agora().toString("yyyy-MM-dd HH:mm:ss").toStdString()) +
                  ", pac_arquivos = " + TextoSQL(codigos) + ", pac_md5 = " + TextoSQL(md5) +
                  " WHERE pac_id = " + PacId + " AND pac_owner = " + dono,
              r);
    if (r != "True") return falhar("Problemas na Atualização dos dados na tabela de pacotes.");
    Resultado = "True";
    Janelas().AtualizarProgresso("\r\n\r\nMontando pacote para envio. Aguarde...", 98);
    Janelas().FecharProgresso();
  } catch (const os::ProcessEndRequested&) {
    Janelas().FecharProgresso();
    throw;
  } catch (const std::exception& e) {
    SalvarLog("MontarPacote", gloArquivoLog, e.what());
    falhar(e.what());
  }
}
