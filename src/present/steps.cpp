/*
 * Points each search step of a session at its real routine: item parsing, category loading, seller
 * credit lookup and result page building.
 */
#include "present/steps.h"

#include "client/categories.h"
#include "client/item_list.h"
#include "present/credit_badges.h"
#include "present/result_page.h"
#include "core/item_parse.h"
#include "core/category_load.h"

namespace pinlan {

void installDefaultSteps(Session& session) {
  session.steps.parseItems = parseItemList;
  session.steps.loadCategories = loadCategories;
  session.steps.lookupCredit = lookupSellerCredit;
  // The page step stops on its own when a newer search has started meanwhile, leaving page, view
  // and category list to that search.
  session.steps.buildPage = buildResultPage;
}

}  // namespace pinlan
