// Reading the answers of today's platform methods (UTF-8 JSON). Everything returned is GBK.
//
// The answers are hostile input: any field may be missing or of another type than documented
// (numbers as strings and the reverse are read alike; anything else unusable is skipped), and
// nothing an answer holds - truncation, nesting, size, bytes that are not UTF-8 - makes a reader
// do more than report that it could not read it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "client/categories.h"
#include "client/platform_client.h"
#include "client/text.h"

namespace pinlan {

// A search answer may list more entries than were asked for; the page never shows more than this.
inline constexpr std::size_t kMaxCurrentItems = 100;

// The problems an answer can come with, for the status line (GBK).
Text unreachableGatewayProblem();  // "无法连接开放平台网关": no answer at all, or one cut short
Text unreadableAnswerProblem();    // "开放平台的回答无法读取": not JSON, or not of the method's shape

// An address from an answer made absolute and safe to link: "//host/..." takes `scheme` ("http"
// or "https", that of the gateway in use), "http://" and "https://" addresses stay as they are,
// anything else (another scheme, a relative path) gives empty text.
Text resolveLink(std::string_view link, std::string_view scheme);
// The https form of such an address: what the sharing password is made for.
Text httpsForm(std::string_view link);

// The items of a taobao.tbk.dg.material.optional.upgrade answer, at most kMaxCurrentItems, in
// answer order; links and pictures resolved with `linkScheme`. No list with an empty problem
// when the answer holds no items; no list with the platform's refusal ("开放平台返回错误：" +
// sub_msg (else msg) + " (" + code + ")") for an error answer; no list with
// unreadableAnswerProblem() for anything else.
ItemsReading readCurrentItems(std::string_view json, std::string_view linkScheme);

struct CategoriesReading {
  std::vector<Category> categories;  // answer order; entries without cid or name left out
  Text problem;                      // as for items; empty for an answer with no categories
};
// A taobao.itemcats.get answer.
CategoriesReading readCurrentCategories(std::string_view json);

// A taobao.tbk.tpwd.create answer: data.password_simple, else data.model.
TaoPassword readTaoPassword(std::string_view json);

}  // namespace pinlan
