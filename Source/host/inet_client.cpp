/*
 * Runs blocking HTTP requests for text and bytes over a session that keeps its connection between
 * calls. Get, Post and Delete go through TextRequest, which clears the last answer, has
 * SendRequest fill ResponseBytes and ReadResponseText decode them; GetBytes calls SendRequest
 * directly with a buffer of its own. These four hold Lock for the whole exchange, since the
 * session, the split of the last URL and the response fields are shared. WinInetGet stands apart
 * with a one-off session and serves Get as its second attempt. HtInetInitialize and HtInetFinalize
 * count the users of the HTTP service underneath.
 */
#include "host/inet_client.h"

#include <string>

#include "platform/net/http_session.h"
#include "platform/net/url_crack.h"
#include "platform/rtl/code_pages.h"

namespace ht {

namespace {

const std::string kUserAgent = "User-Agent: Mozilla/5.0";

// "Name: value" in UTF-8. A line break inside a value would start a header
// of the caller's choosing, so it is refused.
std::string headerLine(const char* name, StringView value) {
  for (char16_t c : value)
    if (c == u'\r' || c == u'\n' || c == 0)
      throw EHtInetException(Format(u"Invalid character in the %s header", AsciiToString(name)));
  return std::string(name) + ": " + StringToUtf8(value);
}

// UTF-8 is recognised by its exact lower-case name, which ExtractCharset delivers; another
// charset, or none, goes through AnsiToString.
String decodeBody(const TBytes& bytes, StringView charset) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return charset == u"utf-8" ? Utf8ToString(raw) : AnsiToString(raw);
}

void crack(StringView URL, TUrlComponents& parts) {
  if (const int error = CrackUrl(URL, parts)) throw NetError(error, URL);
}

// A limit that is a whole number of MB is reported in MB: 8388608 gives "8 MB", while 1500000 is
// given in bytes.
void checkSize(const THttpResponse& response, uint64_t limit) {
  if (!response.BodyTooLarge) return;
  if (limit % (1u << 20) == 0)
    throw EHtInetException(Format(u"The response body exceeds %u MB", unsigned(limit >> 20)));
  throw EHtInetException(Format(u"The response body exceeds %u bytes", unsigned(limit)));
}

int initCount = 0;
std::mutex initLock;

}  // namespace

// Returns the charset in lower case, without surrounding blanks, or an empty string if none is
// named. In "text/html; charset=UTF-8; x=1" the key is found at 11, so the value runs from 19 to
// the semicolon at 24 and gives "utf-8".
String ExtractCharset(StringView AContentType) {
  const String lower = AsciiLowerCase(AContentType);
  const size_t at = lower.find(u"charset=");
  if (at == String::npos) return String();
  const size_t start = at + 8;
  size_t end = lower.find(u';', start);
  if (end == String::npos) end = lower.size();
  size_t first = start, last = end;
  while (first < last && lower[first] <= u' ') ++first;
  while (last > first && lower[last - 1] <= u' ') --last;
  return lower.substr(first, last - first);
}

String WinInetGet(StringView URL, StringView TrustedCertificates) {
  TUrlComponents parts;
  crack(URL, parts);
  THttpSession session;
  THttpRequest request;
  request.Url = parts.Normalized;
  request.Loopback = parts.Loopback;
  request.Headers.push_back(kUserAgent);
  request.TrustedCertificateFile = StringToUtf8(TrustedCertificates);
  request.MaxBodySize = HtInetMaxBodySize;
  TBytes body;
  THttpResponse response;
  session.Perform(request, body, response);
  checkSize(response, request.MaxBodySize);
  // Any status but 200 gives an empty text here, whereas the client's own path returns the body
  // of, say, a 404.
  if (response.StatusCode != 200) return String();
  return decodeBody(body, ExtractCharset(Utf8ToString(response.ContentType)));
}

THtInetClient::THtInetClient() : Request(std::make_unique<THttpSession>()) {}

THtInetClient::~THtInetClient() = default;

// The caller must hold Lock. Data receives the body; StatusCode and ResponseTypeRaw change only
// once the request has succeeded within the size limit.
void THtInetClient::SendRequest(StringView URL, const std::string& Verb, const std::string* Body, TBytes& Data) {
  // The same URL again needs no new split. The connection is kept while
  // scheme, host and port stay the same; another one closes it first.
  if (URL != LastURL) {
    TUrlComponents parts;
    // A URL that cannot be split throws here, before the remembered values change, so they still
    // describe the last good URL.
    crack(URL, parts);
    // The port is part of the key, so the same host on another port counts as a new connection.
    const String host = parts.Scheme + u"://" + parts.Host + u":" + AsciiToString(std::to_string(parts.Port));
    if (host != LastHost) {
      if (!LastHost.empty()) Request->CloseConnection();
      LastHost = host;
    }
    LastPath = parts.PathWithQuery;
    LastURL = String(URL);
    LastRequestUrl = std::move(parts.Normalized);
    LastLoopback = parts.Loopback;
  }

  THttpRequest request;
  request.Url = LastRequestUrl;
  request.Loopback = LastLoopback;
  request.Verb = Verb;
  if (!Password.empty())
    request.Headers.push_back("Authorization: Basic " + StringToUtf8(EncodeBase64StringUnbroken(User + u":" + Password)));
  if (!Referer.empty()) request.Headers.push_back(headerLine("Referer", Referer));
  if (!ContentType.empty()) request.Headers.push_back(headerLine("Content-Type", ContentType));
  if (Body) request.Headers.push_back("Content-Length: " + std::to_string(Body->size()));
  request.Headers.push_back(kUserAgent);
  request.Headers.push_back("Connection: keep-alive");
  request.Body = Body;
  if (TimeOut > 0) {
    // TimeOut bounds the whole request, not only the gaps between bytes:
    // a server dripping a byte at a time would otherwise hold it for ever.
    request.ConnectTimeoutMs = 5000;
    request.IdleTimeoutMs = TimeOut;
    request.TotalTimeoutMs = TimeOut;
  }
  request.TrustedCertificateFile = StringToUtf8(TrustedCertificates);
  // MaxBodySize can lower the ceiling but not raise it: 0 or anything above HtInetMaxBodySize
  // becomes HtInetMaxBodySize.
  request.MaxBodySize = MaxBodySize == 0 || MaxBodySize > HtInetMaxBodySize ? HtInetMaxBodySize : MaxBodySize;

  THttpResponse response;
  try {
    Request->Perform(request, Data, response);
  } catch (const EOSError& e) {
    // Only a server's demand for a client certificate is looked into; other system errors pass on
    // unchanged, and Get relies on their codes to choose its second attempt.
    if (e.ErrorCode() != NET_ERROR_CLIENT_AUTH_CERT_NEEDED) throw;
    std::vector<String> certificates;
    GetClientCertificates(certificates);
    if (certificates.empty()) throw EHtInetException(u"No SSL certificates found");
    throw;  // a certificate fits but could not be used (no private key)
  }
  checkSize(response, request.MaxBodySize);
  StatusCode = response.StatusCode;
  ResponseTypeRaw = std::move(response.ContentType);
}

void THtInetClient::ReadResponseText(String& Text) {
  String charset;
  if (!ResponseTypeRaw.empty()) {
    ResponseContentType = Utf8ToString(ResponseTypeRaw);
    charset = ExtractCharset(ResponseContentType);
  }
  Text = decodeBody(ResponseBytes, charset);
  // A small buffer is kept for the next request, a large one given back.
  if (ResponseBytes.capacity() > (1u << 20)) ResponseBytes = TBytes();
  // Text and code are stored before the 401 test, so both are set when it throws. Other error
  // statuses return their body as normal text.
  ResponseCode = uint32_t(StatusCode);
  if (ResponseCode == 401) throw EHtInetException(u"401: " + Text);
}

String THtInetClient::TextRequest(StringView URL, const std::string& Verb, const std::string* Body) {
  ResponseBytes.clear();
  ResponseTypeRaw.clear();
  SendRequest(URL, Verb, Body, ResponseBytes);
  String text;
  ReadResponseText(text);
  return text;
}

String THtInetClient::Get(StringView AURL) {
  std::lock_guard<std::mutex> guard(Lock);
  ResponseContentType.clear();
  try {
    return TextRequest(AURL, "GET", nullptr);
  } catch (const EOSError& e) {
    // The second attempt keeps the same security: a refused certificate
    // stays refused, it only gets a fresh handle.
    if (e.ErrorCode() != NET_ERROR_SECURE_FAILURE && e.ErrorCode() != NET_ERROR_SECURE_CHANNEL_ERROR) throw;
    // This free function takes no Lock, which matters because the guard is still held. It gets
    // just the URL and the certificate file, so credentials and Referer are not sent, and
    // ResponseCode is not updated.
    return WinInetGet(AURL, TrustedCertificates);
  }
}

TBytes THtInetClient::GetBytes(StringView AURL) {
  std::lock_guard<std::mutex> guard(Lock);
  TBytes result;
  // An overlong URL yields an empty result without any request.
  if (AURL.size() > HtInetMaxBytesUrlLength) return result;
  SendRequest(AURL, "GET", nullptr, result);
  return result;
}

String THtInetClient::Post(StringView AURL, const std::string& query, StringView AContentType) {
  std::lock_guard<std::mutex> guard(Lock);
  ContentType = AContentType.empty() ? String(u"text/html; charset=utf-8") : String(AContentType);
  // The body is passed by pointer down to the session, so query must outlive the call; it does, as
  // the request finishes before TextRequest returns.
  return TextRequest(AURL, "POST", &query);
}

String THtInetClient::Delete(StringView AURL, const std::string& query, StringView AContentType) {
  std::lock_guard<std::mutex> guard(Lock);
  ContentType = AContentType.empty() ? String(u"text/html; charset=utf-8") : String(AContentType);
  return TextRequest(AURL, "DELETE", &query);
}

// Appends to List without clearing it, and adds nothing if the server asked for no certificate. It
// must not take Lock: SendRequest calls it with Lock held.
void THtInetClient::GetClientCertificates(std::vector<String>& List) const {
  if (!Request->ClientCertificateRequested()) return;
  for (const std::string& file : Request->AcceptedClientCertificates()) List.push_back(Utf8ToString(file));
}

void HtInetInitialize() {
  std::lock_guard<std::mutex> guard(initLock);
  // The service is opened under initLock, so a second caller waits until it is open.
  if (initCount++ == 0) HttpServiceOpen();
}

void HtInetFinalize() {
  std::lock_guard<std::mutex> guard(initLock);
  // A surplus call is ignored, which keeps the count from going negative and the next
  // HtInetInitialize opening the service.
  if (initCount == 0) return;
  if (--initCount == 0) HttpServiceClose();
}

}  // namespace ht
