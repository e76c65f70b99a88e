#include "present/steps.h"

#include "api/categories.h"
#include "api/item_list.h"
#include "present/credit_badges.h"
#include "present/result_page.h"

namespace pinlan {

void installDefaultSteps(Session& session) {
  session.steps.parseItems = parseItemList;
  session.steps.loadCategories = loadCategories;
  session.steps.lookupCredit = lookupSellerCredit;
  session.steps.buildPage = buildResultPage;
}

}  // namespace pinlan
