// The readers of the web services' replies, all fed from one input: the first byte picks the
// reader, the rest is the reply text (reception, version, point of sale).
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/ponto_venda_resposta.h"
#include "shell/resposta_versao.h"
#include "workflow/resposta_recepcao.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string resposta(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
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
      (void)LerParesPontoVenda(resposta);
      if (const auto pontos = PontosVendaLogin(resposta); pontos && !pontos->empty())
        (void)(pontos->size() == 1 ? PerguntaPontoVendaUnico(pontos->front()) : PerguntaPontosVenda(*pontos));
      break;
    }
  }
  return 0;
}
