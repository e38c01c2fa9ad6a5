#pragma once
// A station database with enciphered package and access rows for the transfer report's tests:
// sent and pending packages, an invalid one, one still being assembled, an IMEI package, a CNPJ
// customer and the six outcomes of the additional check; dialogs answered and recorded.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "shell/globais.h"
#include "shell/rel_transfer_dados.h"
#include "tests/support/banco_teste.h"
#include "tests/support/respondedor_dialogo.h"

class RelTransferDados : public BancoTeste {
 protected:
  void SetUp() override {
    BancoTeste::SetUp();
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(abrirServidor(schema), "True");
    ChaveDados = kChaveTeste;
    gloCaptionMsisdn = "MSISDN";
    gloServidorDB = "PC";
    ResponderDialogos(pedidos, respostas);
    const char* pacotes[] = {
        // 1: sent, no additional check
        "INSERT INTO tab_pacotes(pac_id, pac_owner, pac_status, pac_tipo, pac_data_dig, pac_usuario, pac_cpfcnpj, "
        "pac_data_env, pac_protocolo, pac_tentativas) VALUES(1, 'PC', 1, 'H', '2011-05-10 09:00:00', 'ana', "
        "'01122233344', '2011-05-10 10:30:00', '0001001', 1)",
        // 2: pending with its last error, on the last second of a day
        "INSERT INTO tab_pacotes(pac_id, pac_owner, pac_status, pac_tipo, pac_data_dig, pac_usuario, pac_cpfcnpj, "
        "pac_tentativas, pac_ultimo_erro) VALUES(2, 'PC', 0, 'M', '2011-05-09 23:59:59', 'bia', '55566677788', 3, "
        "'Falha de conexão')",
        // 3: refused as invalid, never listed
        "INSERT INTO tab_pacotes(pac_id, pac_owner, pac_status, pac_tipo, pac_data_dig, pac_usuario, "
        "pac_ultimo_erro) VALUES(3, 'PC', 0, 'H', '2011-05-12 10:00:00', 'ana', 'INVALIDO')",
        // 4: still being assembled, never listed
        "INSERT INTO tab_pacotes(pac_id, pac_owner, pac_status, pac_tipo, pac_data_dig, pac_usuario) "
        "VALUES(4, 'PC', -1, 'H', '2011-05-13 10:00:00', 'ana')",
        // 5: sent IMEI package: its message is the IMEI
        "INSERT INTO tab_pacotes(pac_id, pac_owner, pac_status, pac_tipo, pac_data_dig, pac_usuario, pac_cpfcnpj, "
        "pac_data_env, pac_protocolo, pac_imei, pac_ultimo_erro) VALUES(5, 'PC', 1, 'I', '2011-05-11 08:00:00', "
        "'ana', '01122233344', '2011-05-11 09:00:00', '0001005', '356789012345678', 'antigo')",
        // 6: a CNPJ customer
        "INSERT INTO tab_pacotes(pac_id, pac_owner, pac_status, pac_tipo, pac_data_dig, pac_usuario, pac_cpfcnpj) "
        "VALUES(6, 'PC', 0, 'P', '2011-05-08 10:00:00', 'caio', '12345678000199')",
    };
    for (const char* sql : pacotes) ASSERT_EQ(alterar(sql), "True") << sql;
    // 10 to 15: the additional check's outcomes 0 to 5, on older days
    for (int a = 0; a <= 5; ++a)
      ASSERT_EQ(alterar("INSERT INTO tab_pacotes(pac_id, pac_owner, pac_status, pac_tipo, pac_data_dig, pac_usuario, "
                        "pac_protocolo, pac_adicional, pac_ultimo_erro) VALUES(" +
                        std::to_string(10 + a) + ", 'PC', 1, 'T', '2011-04-0" + std::to_string(a + 1) +
                        " 10:00:00', 'dani', '99', " + std::to_string(a) + ", 'guardado')"),
                "True");
    ASSERT_EQ(alterar("INSERT INTO tab_acessos(pac_id, ace_acesso, ace_imei) VALUES(1, '1198887777', "
                      "'356789012345678')"),
              "True");
    ASSERT_EQ(alterar("INSERT INTO tab_acessos(pac_id, ace_acesso) VALUES(2, '2133334444')"), "True");
    ASSERT_EQ(alterar("INSERT INTO tab_acessos(pac_id, ace_acesso) VALUES(2, '2133335555')"), "True");
    ASSERT_EQ(alterar("INSERT INTO tab_acessos(pac_id, ace_acesso) VALUES(6, '2133335555')"), "True");
  }
  void TearDown() override {
    DefinirRespondedorDialogo(nullptr);
    BancoTeste::TearDown();
  }

  std::vector<std::int64_t> ids(const FiltroRelTransfer& f) {
    pedidos.clear();
    CampoRelTransfer foco;
    dados = {};
    resultado = BuscarRelTransfer(nullptr, f, dados, foco);
    ultimoFoco = foco;
    std::vector<std::int64_t> r;
    for (const auto& p : dados.pacotes) r.push_back(p.id);
    return r;
  }

  const PacoteRelTransfer& pacote(std::int64_t id) {
    for (const auto& p : dados.pacotes)
      if (p.id == id) return p;
    throw std::runtime_error("package not listed");
  }

  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  DadosRelTransfer dados;
  ResultadoBuscaRelTransfer resultado{};
  CampoRelTransfer ultimoFoco{};
};
