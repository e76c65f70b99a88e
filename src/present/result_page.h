// The result page: one XHTML file in GBK that the browser view shows.
#pragma once

#include <filesystem>
#include <vector>

#include "api/item_record.h"
#include "api/search_state.h"

namespace pinlan {

enum class DisplayMode { largePictures, smallPictures };

struct PageInput {
  const std::vector<ItemRecord>& items;
  const std::vector<Text>& badges;  // [k] belongs to items[k]; missing entries show no badge
  const Text& affiliateNick;        // a rebate is shown unless it is the built-in "hollowfern"
  DisplayMode mode;
  const Text& chatBase;             // scheme and host of the chat-status service
};

// The whole page text.
Text renderResultPage(const PageInput& input);

// "taobao.html" in the temporary directory ($TMPDIR, else /tmp).
std::filesystem::path resultPagePath();

// Writes `page` to `path` through a temporary file in the same directory renamed over it, so a
// crash or a full disk never leaves half a page behind. False when it could not be written.
bool writeResultPage(const std::filesystem::path& path, std::string_view page);

// Builds the page of the items and badges held for search `serial` in the mode the radio buttons
// show, writes it and has the browser view show it; gives the category list back to the user.
// A newer search started meanwhile stops the build: file and view stay as they were.
void buildResultPage(Session& session, std::uint64_t serial);

}  // namespace pinlan
