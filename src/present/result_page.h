// The result page: one XHTML file in GBK that the browser view shows.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "client/item_record.h"
#include "core/session.h"

namespace pinlan {

enum class DisplayMode { largePictures, smallPictures };

struct PageInput {
  const std::vector<ItemRecord>& items;
  const std::vector<Text>& badges;  // [k] belongs to items[k]; missing entries show no badge
  const Text& affiliateNick;        // a rebate is shown unless it is kBuiltInNick
  DisplayMode mode;
  const Text& chatBase;             // scheme and host of the chat-status service
};

// The whole page text.
Text renderResultPage(const PageInput& input);

// The folder of the result page, one only this user can write (see platform/result_folder.h
// for where that is on each system); nothing when there is none to be had.
std::optional<std::filesystem::path> resultFolder();

// "taobao.html" in the result folder; nothing when there is no result folder.
std::optional<std::filesystem::path> resultPagePath();

// The GBK text that MainControls::navigate takes for `path`; nothing when the path holds a
// character GBK cannot spell, which would reach the view as a different path.
std::optional<Text> navigationTarget(const std::filesystem::path& path);

// Writes `page` to `path` through a temporary file in the same directory renamed over it (see
// replaceWholeFile), so a crash or a full disk never leaves half a page behind, and a link
// planted in the folder is never followed. False when it could not be written.
bool writeResultPage(const std::filesystem::path& path, std::string_view page);

// The status label's text while result pages cannot be written.
Text pageFaultText();

// Builds the page of the items and badges held for search `serial` in the mode the radio buttons
// show, writes it and has the browser view show it; gives the category list back to the user.
// A page that cannot be written is not shown: the view keeps its page, and the status label says
// so (once, until a page is written again, when the label gets back what it said before). A newer
// search started meanwhile stops the build: file, view, label and category list stay as they are
// (the writing and showing go through the newest-search gate).
void buildResultPage(Session& session, std::uint64_t serial);

}  // namespace pinlan
