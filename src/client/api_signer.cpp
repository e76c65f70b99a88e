#include "client/api_signer.h"

#include <openssl/evp.h>

#include <memory>

namespace pinlan {

Text ApiSigner::sign(std::string_view source) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLen = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), source.data(), source.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &digestLen) != 1) {
    return {};
  }
  Text hex;
  hex.reserve(digestLen * 2);
  for (unsigned int i = 0; i < digestLen; ++i) appendUpperHex(hex, digest[i]);
  return hex;
}

}  // namespace pinlan
