// One platform exchange as every client makes it: GET the URL, take the body whatever happened,
// convert it from the platform's UTF-8 to GBK.
#pragma once

#include "client/platform_client.h"

namespace pinlan {

// The converted answer; empty (or partial, and then unreadable) when the exchange failed, which
// the readers turn into "no list". An answer past kMaxAnswerBytes is a failed exchange with
// nothing kept of it (HttpClient::Request).
Bytes fetchPlatformAnswer(const ExchangeContext& exchange, const Text& url);

}  // namespace pinlan
