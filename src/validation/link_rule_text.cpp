/*
 * Puts the outcome of validateLaunchLink() into words, once as a fixed identifier and once as a
 * Portuguese sentence. Both functions switch over LinkRule without a default, so a compiler that
 * checks switches can point out an enumerator added without its text. The sentences repeat limits
 * and names that launch_link.cpp enforces, and some depend on kServiceDomain and
 * kAcceptsLocalTargets, so a changed rule needs its sentence changed too.
 */
#include <string>
#include <string_view>

#include "validation/launch_link.hpp"
#include "validation/local_targets.hpp"
#include "validation/service_domain.hpp"

namespace velquarin {

std::string_view linkRuleName(LinkRule rule) {
  switch (rule) {
    case LinkRule::none:
      return "none";
    case LinkRule::linkScheme:
      return "link-scheme";
    case LinkRule::linkUserinfo:
      return "link-userinfo";
    case LinkRule::linkHost:
      return "link-host";
    case LinkRule::linkPort:
      return "link-port";
    case LinkRule::linkCharacters:
      return "link-characters";
    case LinkRule::itemName:
      return "item-name";
    case LinkRule::itemValue:
      return "item-value";
    case LinkRule::targetMissing:
      return "target-missing";
    case LinkRule::targetRepeated:
      return "target-repeated";
    case LinkRule::targetEmpty:
      return "target-empty";
    case LinkRule::targetNotAscii:
      return "target-not-ascii";
    case LinkRule::targetTooLong:
      return "target-too-long";
    case LinkRule::targetScheme:
      return "target-scheme";
    case LinkRule::targetUserinfo:
      return "target-userinfo";
    case LinkRule::targetHost:
      return "target-host";
    case LinkRule::targetPort:
      return "target-port";
    case LinkRule::targetCharacters:
      return "target-characters";
    case LinkRule::targetPath:
      return "target-path";
    case LinkRule::targetLocal:
      return "target-local";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; running off the end
  // instead would be undefined behaviour.
  return "unknown";
}

std::string linkRuleDescription(LinkRule rule) {
  // A std::string, so that + can join it with the literals below.
  const std::string domain(kServiceDomain);
  switch (rule) {
    case LinkRule::none:
      return "o link é aceito";
    case LinkRule::linkScheme:
      return "o link não começa com velquarin-local://";
    case LinkRule::linkUserinfo:
      return "as informações de usuário do link não são texto UTF-8 depois de decodificadas";
    case LinkRule::linkHost:
      return "o host do link não é launch";
    case LinkRule::linkPort:
      return "a porta do link passa de 65535";
    case LinkRule::linkCharacters:
      return "o link tem um caractere ou um escape (%XX) que a RFC 3986 não permite";
    case LinkRule::itemName:
      // One rule stands for two checks in singleTargetValue(), so the sentence has to name both.
      return "o nome de um item da consulta não é ASCII imprimível depois de decodificado, ou o "
             "PHP o lê como target (+target, target[])";
    case LinkRule::itemValue:
      return "o valor de um item da consulta não é texto UTF-8 depois de decodificado";
    case LinkRule::targetMissing:
      return "o link não tem o item target";
    case LinkRule::targetRepeated:
      return "o link tem mais de um item target";
    // Covers "target" without "=" as well as "target=".
    case LinkRule::targetEmpty:
      return "o item target não tem valor";
    // Judged after one decoding: "%C3%A9" in the link puts raw bytes in the target and is refused,
    // while "%25C3%25A9" leaves the escapes "%C3%A9" there and gets past this rule.
    case LinkRule::targetNotAscii:
      return "o endereço do jogo tem caracteres fora do ASCII (escreva-os como escapes %XX)";
    // Counted on the decoded value; exactly 8192 still passes.
    case LinkRule::targetTooLong:
      return "o endereço do jogo passa de 8192 caracteres";
    case LinkRule::targetScheme:
      return "o endereço do jogo não começa com https:// nem http://";
    case LinkRule::targetUserinfo:
      return "o endereço do jogo tem informações de usuário (@) antes do host";
    case LinkRule::targetHost:
      // A build without local targets must not suggest http hosts that it would then refuse as
      // targetLocal.
      if (!kAcceptsLocalTargets) {
        return "o host do endereço do jogo não é permitido: só https em " + domain + " e www." +
               domain;
      }
      return "o host do endereço do jogo não é permitido: https só em " + domain + " e www." +
             domain + ", http só em localhost, em nomes .local e em endereços IPv4 privados";
    // Over http this means an empty port, one past 65535, or an odd character behind the digits,
    // as in ":80x/".
    case LinkRule::targetPort:
      return "a porta do endereço do jogo não é permitida (https: só 443)";
    case LinkRule::targetCharacters:
      return "o endereço do jogo tem um caractere ou um escape (%XX) que a RFC 3986 não permite";
    case LinkRule::targetPath:
      return "o caminho do endereço do jogo não é /spacemap/preloader.swf";
    // Given only to an http target that passed the other checks; https to localhost ends as
    // targetHost.
    case LinkRule::targetLocal:
      return "o endereço do jogo está na rede local (localhost, um nome .local ou um endereço "
             "IPv4 privado), e esta versão do Inicializador só aceita https em " +
             domain + " e www." + domain;
  }
  return "regra desconhecida";
}

}  // namespace velquarin
