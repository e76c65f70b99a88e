#include "client/api_signer.h"

#include <openssl/evp.h>

#include <memory>

namespace pinlan {

Text ApiSigner::sign(std::string_view source, bool stripSeparators) {
  Text stripped;
  if (stripSeparators) {
    stripped = replaceAll(replaceAll(source, "=", ""), "&", "");
    source = stripped;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLen = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), source.data(), source.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &digestLen) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text hex;
  hex.reserve(digestLen * 2);
  for (unsigned int i = 0; i < digestLen; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace pinlan
