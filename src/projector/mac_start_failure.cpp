#include "projector/mac_start_failure.hpp"

#include <array>
#include <cctype>
#include <string_view>

#include "projector/failed_start.hpp"

namespace velquarin {

namespace {

struct KnownCode {
  std::string_view code;  // as the tool writes it, sign included
  std::string_view sentence;
};

// Launch Services' codes (and the POSIX ones it passes on) that say something a player can act
// on. The first one of these found in the output wins: an NSError dump names an outer code
// before the one underneath it.
constexpr std::array<KnownCode, 12> kKnownCodes = {{
    {"-10661",
     "Este Mac não consegue executar o programa deste Flash Player: ele foi feito para outro "
     "tipo de processador. Escolha um Flash Player Projector para macOS."},
    {"-86",
     "Este Mac não consegue executar o programa deste Flash Player: ele foi feito para outro "
     "tipo de processador. Escolha um Flash Player Projector para macOS."},
    {"-10665",
     "Este Flash Player precisa do Rosetta, que não está instalado neste Mac. Instale o Rosetta "
     "e clique no link do jogo de novo."},
    {"-10386",
     "Este Flash Player é um aplicativo de 32 bits, e esta versão do macOS não abre aplicativos "
     "de 32 bits. Escolha um Flash Player Projector de 64 bits."},
    {"-10826",
     "O macOS não permite abrir este Flash Player aqui. Mova-o para a pasta Aplicativos e "
     "escolha-o de novo."},
    {"-10827",
     "O programa de dentro deste Flash Player está faltando. Baixe-o de novo e escolha a cópia "
     "nova."},
    {"-10660", "Este Flash Player está na Lixeira. Tire-o da Lixeira ou escolha outro."},
    {"-10825", "Este Flash Player precisa de uma versão mais nova do macOS. Escolha outro."},
    {"-10811", "O item escolhido não é um aplicativo que o macOS possa abrir. Escolha outro."},
    {"-54",
     "O macOS não deu permissão para abrir este Flash Player. Veja em Ajustes do Sistema → "
     "Privacidade e Segurança se ele foi bloqueado."},
    {"-10810",
     "O macOS recusou abrir o Flash Player. Clique no link do jogo de novo; se não abrir, "
     "reinicie o Mac ou escolha outra cópia do Flash Player."},
    {"-10822",
     "O macOS recusou abrir o Flash Player. Clique no link do jogo de novo; se não abrir, "
     "reinicie o Mac ou escolha outra cópia do Flash Player."},
}};

constexpr std::string_view kUnknownCode =
    "O macOS não abriu o Flash Player. Clique no link do jogo de novo; se não abrir, escolha "
    "outra cópia do Flash Player.";

// "… error -10661 …", "Code=-10661", "(-10661)": the code stands on its own, not inside a
// longer number.
bool mentions(std::string_view text, std::string_view code) {
  for (std::size_t at = text.find(code); at != std::string_view::npos;
       at = text.find(code, at + 1)) {
    const std::size_t end = at + code.size();
    const bool endsThere =
        end == text.size() || std::isdigit(static_cast<unsigned char>(text[end])) == 0;
    const bool startsThere = at == 0 || std::isalnum(static_cast<unsigned char>(text[at - 1])) == 0;
    if (startsThere && endsThere) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> describeMacOpenFailure(const ProcessRun& run, const std::string& tool) {
  std::optional<std::string> raw = describeFailedStart(run, tool, ExitStatusStyle::posix);
  // The tool itself did not run: that reason is the launcher's own, already in Portuguese.
  if (!raw || run.end == ProcessRun::End::launchFailed) return raw;
  std::string_view sentence = kUnknownCode;
  for (const KnownCode& known : kKnownCodes) {
    if (mentions(run.standardError, known.code)) {
      sentence = known.sentence;
      break;
    }
  }
  return std::string(sentence) + "\n\nDetalhes: " + *raw;
}

}  // namespace velquarin
