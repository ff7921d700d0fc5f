/*
 * Fetches a service address over HTTP with the service agent and the caller's connect timeout and
 * retries, then turns the body into text. HttpGetText reads the whole body, drops every CR and LF,
 * decodes UTF-8 and cuts at the first NUL; HttpGetRaw reads up to a fixed limit, cuts at the first
 * NUL byte and decodes in the caller's code page. On failure both put the table's network-error
 * text into error and return false.
 */
#include "client/service/http_get.h"

#include <limits>
#include <string>

#include "common/platform/code_page.h"
#include "common/platform/http_session.h"
#include "common/text/text_table.h"

namespace kavrel {

namespace {

HttpResult Fetch(const Text& url, std::size_t maxBytes, std::uint32_t connectTimeoutMs,
                 std::uint32_t connectRetries) {
  HttpSessionOptions options;
  options.agent = kServiceAgent;
  options.connectTimeoutMs = connectTimeoutMs;
  options.connectRetries = connectRetries;
  std::unique_ptr<HttpSession> session = Http().Open(options);
  // The session is released on return; only the result is kept.
  return session->Get(url, maxBytes, HttpTransfer::kText);
}

void SetNetworkError(Text& error) { error = TextTable::Instance().Lookup(u"LOGIN_NETWORK_ERROR"); }

Text UpToNul(Text text) {
  const std::size_t nul = text.find(u'\0');
  if (nul != Text::npos) text.resize(nul);
  return text;
}

}  // namespace

bool HttpGetText(const Text& url, Text& answer, Text& error, std::uint32_t connectTimeoutMs,
                 std::uint32_t connectRetries) {
  const HttpResult result = Fetch(url, kHttpWholeBody, connectTimeoutMs, connectRetries);
  if (!result.ok) {
    SetNetworkError(error);
    return false;
  }
  // The body is read as lines and joined: no line break survives, and no
  // answer of the service depends on one.
  std::string joined;
  joined.reserve(result.body.size());
  for (char c : result.body)
    if (c != '\r' && c != '\n') joined += c;
  // A body that is empty or only line breaks still answers true but leaves answer as the caller
  // had it.
  if (!joined.empty()) answer = UpToNul(BytesToText(joined, kCodePageUtf8));
  return true;
}

bool HttpGetRaw(const Text& url, Text& answer, Text& error, std::uint32_t connectTimeoutMs,
                std::uint32_t connectRetries, unsigned codePage) {
  const HttpResult result = Fetch(url, kRawReadLimit, connectTimeoutMs, connectRetries);
  if (!result.ok) {
    SetNetworkError(error);
    return false;
  }
  std::string bytes = result.body;
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  answer = BytesToText(bytes, codePage);
  return true;
}

}  // namespace kavrel
