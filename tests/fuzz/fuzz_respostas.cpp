// The readers of the web services' replies, all fed from one input: the first byte picks the
// reader, the rest is the reply text (reception, version, point of sale, the query service's
// documents, inspection, page ranges and marketing items, the contract plans).
#include <cstddef>
#include <cstdint>
#include <string>

#include <cctype>
#include <cstdlib>

#include "contract/comandos_plano.h"
#include "shell/ponto_venda_resposta.h"
#include "shell/resposta_versao.h"
#include "workflow/acao_marketing.h"
#include "workflow/ponto_venda.h"
#include "workflow/resposta_recepcao.h"
#include "workflow/servico_consulta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string resposta(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0: {
      EstadoUpload estado;
      UploadTransfer(estado, resposta);
      if (estado.Sucesso) (void)LerDadosRecepcao(estado.Dados);
      (void)LerDadosRecepcao(resposta);
      break;
    }
    case 1: {
      RespostaVersao r;
      if (LerRespostaVersao(resposta, r)) {
        std::int64_t numero = 0;
        (void)NumeroInteiro(r.Versao, numero);
        (void)TamanhoResposta(r.Resto);
      }
      break;
    }
    case 2: {
      if (const auto pares = LerParesPontoVenda(resposta)) (void)UltimoPontoVenda(*pares);
      if (const auto pontos = PontosVendaLogin(resposta); pontos && !pontos->empty())
        (void)(pontos->size() == 1 ? PerguntaPontoVendaUnico(pontos->front()) : PerguntaPontosVenda(*pontos));
      break;
    }
    case 3: {
      std::vector<std::string> ignorados;
      (void)LerCodigosDocumentos(resposta, ignorados);
      (void)LerRecusaInspecao(resposta);
      (void)LerFaixaPaginas(resposta);
      (void)LerEntradas(resposta);
      (void)LerInteiro(resposta);
      break;
    }
    case 4: {
      std::vector<std::string> ignorados;
      (void)LerAcoesMarketing(resposta, ignorados);
      break;
    }
    case 5: {
      // A plan piece allowed to run is one statement on the plan table: no ";" before its end,
      // no comment, outside its quoted texts.
      std::string descartado;
      for (const std::string& comando : ComandosPlano(resposta, descartado)) {
        if (!ComandoPlanoPermitido(comando)) continue;
        std::string fora;
        bool aspas = false;
        for (char c : comando) {
          if (c == '\'') aspas = !aspas;
          else if (!aspas) fora += c;
        }
        while (!fora.empty() && (fora.back() == ';' || std::isspace(static_cast<unsigned char>(fora.back()))))
          fora.pop_back();
        if (fora.find(';') != std::string::npos || fora.find("--") != std::string::npos ||
            fora.find("/*") != std::string::npos)
          std::abort();
      }
      break;
    }
  }
  return 0;
}
