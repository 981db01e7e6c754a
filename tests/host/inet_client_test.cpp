// The HTTP client against servers the tests start on 127.0.0.1.
#include "host/inet_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/loopback_server.h"
#include "host/test_certs.h"
#include "platform/net/http_session.h"

namespace ht {
namespace {

using ht_test::HttpReply;
using ht_test::TLoopbackServer;
using ht_test::TLoopReply;
using ht_test::TLoopRequest;

// The loopback server builds its URLs as UTF-8 std::string while the client takes String, so
// nearly every request below passes through here.
String U(const std::string& s) { return Utf8ToString(s); }

// Reduces a call to a number the tests can compare: the code of an EOSError, or 0 when nothing was
// thrown. Any other standard exception records a test failure on the spot and gives -1, so a wrong
// exception type fails even where a test asks merely for a nonzero code.
template <class F>
int osErrorOf(F call) {
  try {
    call();
  } catch (const EOSError& e) {
    return e.ErrorCode();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what();
    return -1;
  }
  return 0;
}

// The counterpart of osErrorOf for errors told by their text: "" means the call returned. A
// different exception records no failure here; its "other: " prefix keeps it from matching an
// expected message.
template <class F>
std::string inetErrorOf(F call) {
  try {
    call();
  } catch (const EHtInetException& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "";
}

// The server counts on its own threads: wait for it, briefly.
template <class F>
bool eventually(F done) {
  // At most 200 waits of 10 ms, about two seconds. The condition is asked once more after the
  // loop, so it must bear repeated calls.
  for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// Names of the request's headers, in order, without Host.
std::vector<std::string> headerNames(const TLoopRequest& r) {
  std::vector<std::string> names;
  for (const auto& h : r.Headers)
    if (h.first != "Host") names.push_back(h.first);
  return names;
}

// The reply's body names the request, as in "GET /a", so a test reads from the client's result
// what really reached the server. Some tests also count on its length.
TLoopReply echoTarget(const TLoopRequest& r) { return {HttpReply(200, "text/plain", r.Method + " " + r.Target)}; }

TEST(InetClientTest, StartUpNestsAndClientsHoldTheService) {
  // The count belongs to the whole process and may not start at zero, so the expectations are
  // relative to it.
  const int before = HttpServiceOpenCount();
  HtInetInitialize();
  HtInetInitialize();
  // Two initialisations open the service once: the second merely deepens the nesting.
  EXPECT_EQ(HttpServiceOpenCount(), before + 1);
  {
    // The client takes an opening of its own and gives it back at the end of this block. The first
    // finalise after that changes nothing, as one initialisation is still outstanding; the second
    // brings the count back to its start.
    THtInetClient client;
    EXPECT_EQ(HttpServiceOpenCount(), before + 2);
  }
  HtInetFinalize();
  EXPECT_EQ(HttpServiceOpenCount(), before + 1);
  HtInetFinalize();
  HtInetFinalize();  // one too many does nothing
  EXPECT_EQ(HttpServiceOpenCount(), before);
}

TEST(InetClientTest, HeadersInOrderAndAuthorizationOnlyWithPassword) {
  TLoopbackServer server(echoTarget);
  THtInetClient client;
  // A user without a password must not produce an Authorization header, which the first request
  // checks; the second has both.
  client.User = u"user";
  client.Referer = u"http://example.test/from";
  EXPECT_EQ(client.Get(U(server.Url("/a"))), u"GET /a");
  client.Password = u"pass";
  client.Get(U(server.Url("/b")));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Comparing the whole list checks the order and also that no further header was sent, apart from
  // Host, which headerNames drops.
  EXPECT_EQ(headerNames(requests[0]), (std::vector<std::string>{"Referer", "User-Agent", "Connection"}));
  EXPECT_EQ(headerNames(requests[1]),
            (std::vector<std::string>{"Authorization", "Referer", "User-Agent", "Connection"}));
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic dXNlcjpwYXNz");
  EXPECT_EQ(requests[1].Header("Referer"), "http://example.test/from");
  EXPECT_EQ(requests[1].Header("User-Agent"), "Mozilla/5.0");
  EXPECT_EQ(requests[1].Header("Connection"), "keep-alive");
  EXPECT_EQ(client.ResponseCode, 200u);
  EXPECT_EQ(client.ResponseContentType, u"text/plain");

  // A value with a line break would smuggle a header in: refused.
  client.Referer = u"x\r\nX-Evil: 1";
  // Any error will do here. The unchanged request count below is what shows that the refusal came
  // before anything was sent.
  EXPECT_NE(inetErrorOf([&] { client.Get(U(server.Url("/c"))); }), "");
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(InetClientTest, PostAndDeleteSendTypeLengthAndBody) {
  TLoopbackServer server(echoTarget);
  THtInetClient client;
  // The accented letter takes two bytes in UTF-8, so this text of 13 characters must be announced
  // as 14: Content-Length counts bytes.
  const std::string query = "name=caf\xC3\xA9&x=1";
  // An empty type argument makes the client fall back on its default type, which it then stores in
  // ContentType.
  EXPECT_EQ(client.Post(U(server.Url("/post")), query, u""), u"POST /post");
  EXPECT_EQ(client.ContentType, u"text/html; charset=utf-8");  // kept for later requests
  EXPECT_EQ(client.Delete(U(server.Url("/item/7")), "", u"application/json"), u"DELETE /item/7");
  client.Get(U(server.Url("/after")));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(headerNames(requests[0]),
            (std::vector<std::string>{"Content-Type", "Content-Length", "User-Agent", "Connection"}));
  EXPECT_EQ(requests[0].Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(query.size()));
  EXPECT_EQ(requests[0].Body, query);
  EXPECT_EQ(requests[1].Method, "DELETE");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
  // An empty body is still announced, with length 0.
  EXPECT_EQ(requests[1].Header("Content-Length"), "0");
  EXPECT_EQ(requests[2].Method, "GET");
  // The GET repeats the type left behind by the DELETE before it, but has no body and so no
  // length.
  EXPECT_EQ(requests[2].Header("Content-Type"), "application/json");
  EXPECT_FALSE(requests[2].HasHeader("Content-Length"));
}

TEST(InetClientTest, PathsOnOneHostShareOneConnection) {
  TLoopbackServer server(echoTarget);
  TLoopbackServer other(echoTarget);
  THtInetClient client;
  EXPECT_EQ(client.Get(U(server.Url("/one"))), u"GET /one");
  // The fragment stays with the client: the server sees the path and the query, never "#frag".
  EXPECT_EQ(client.Get(U(server.Url("/two?q=1#frag"))), u"GET /two?q=1");
  EXPECT_EQ(client.Get(U(server.Url("/two?q=1#frag"))), u"GET /two?q=1");
  EXPECT_EQ(server.Connections(), 1);
  // Another port is another connection; coming back opens a third.
  client.Get(U(other.Url("/x")));
  client.Get(U(server.Url("/one")));
  // This server has seen two connections; the third of the test went to the other server. Had the
  // client kept the first one open for reuse, the count would still be 1.
  EXPECT_EQ(server.Connections(), 2);
}

// The value runs from the first "charset=" to the next semicolon, loses its surrounding blanks and
// is lowercased: "charset= Windows-1251 ; q=1" gives "windows-1251". Quotes are kept as part of
// the name, and a missing or empty value gives an empty string.
TEST(ExtractCharsetTest, Table) {
  const struct {
    const char16_t* type;
    const char16_t* charset;
  } cases[] = {
      {u"text/html; charset=UTF-8", u"utf-8"},
      {u"text/html;charset= Windows-1251 ; q=1", u"windows-1251"},
      {u"text/html; charset=\"utf-8\"", u"\"utf-8\""},
      {u"text/html", u""},
      {u"text/html; charset=", u""},
      {u"", u""},
      {u"charset=\xFFFD;;;charset=x", u"\xFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractCharset(c.type), c.charset) << StringToUtf8(c.type);
}

// The body is the same five bytes throughout and only the declared type varies. Read as UTF-8, the
// last two bytes form one letter; otherwise each byte becomes a character of its own. The spelling
// must be exactly utf-8 in any case: "utf8" and the quoted form do not count.
TEST(InetClientTest, TextIsUtf8OnlyForCharsetUtf8) {
  TLoopbackServer server([](const TLoopRequest& r) {
    return TLoopReply{HttpReply(200, r.Header("Content-Type"), "caf\xC3\xA9")};
  });
  const struct {
    const char* type;
    const char16_t* text;
  } cases[] = {
      {"text/html; charset=UTF-8", u"caf\u00E9"},
      {"text/html; charset=utf8", u"caf\u00C3\u00A9"},
      {"text/html; charset=\"utf-8\"", u"caf\u00C3\u00A9"},
      {"text/html", u"caf\u00C3\u00A9"},
      {"text/html; charset=\x01\x7F garbage", u"caf\u00C3\u00A9"},
  };
  THtInetClient client;
  for (const auto& c : cases) {
    // The test server answers with the type the request names.
    EXPECT_EQ(client.Post(U(server.Url("/t")), "", U(c.type)), c.text) << c.type;
  }
}

TEST(InetClientTest, StatusCodes) {
  TLoopbackServer server([](const TLoopRequest& r) {
    if (r.Target == "/secret") return TLoopReply{HttpReply(401, "text/plain", "denied")};
    return TLoopReply{HttpReply(404, "text/html", "<p>missing</p>")};
  });
  THtInetClient client;
  // A 401 raises, with the status and the server's body as the message, while the 404 below is
  // returned like an ordinary page.
  EXPECT_EQ(inetErrorOf([&] { client.Get(U(server.Url("/secret"))); }), "401: denied");
  // ResponseCode is set although Get threw, so a caller can still tell why.
  EXPECT_EQ(client.ResponseCode, 401u);
  const TBytes bytes = client.GetBytes(U(server.Url("/gone")));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<p>missing</p>");
  EXPECT_EQ(client.Get(U(server.Url("/gone"))), u"<p>missing</p>");
  EXPECT_EQ(client.ResponseCode, 404u);
}

TEST(InetClientTest, ChunkedBodiesAndRedirects) {
  TLoopbackServer server([](const TLoopRequest& r) {
    // Chunk sizes are hexadecimal and count the data alone: 5 for "Hello", 7 for ", world", and 0
    // ends the body. None of this framing may show up in the result.
    if (r.Target == "/chunked")
      return TLoopReply{
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nHello\r\n7\r\n, world\r\n0\r\n\r\n"};
    if (r.Target == "/moved") return TLoopReply{HttpReply(302, "", "", "Location: /chunked\r\n")};
    if (r.Target == "/loop") return TLoopReply{HttpReply(302, "", "", "Location: /loop\r\n")};
    return TLoopReply{HttpReply(200, "", "")};
  });
  THtInetClient client;
  EXPECT_EQ(client.Get(U(server.Url("/chunked"))), u"Hello, world");
  EXPECT_EQ(client.Get(U(server.Url("/moved"))), u"Hello, world");
  EXPECT_EQ(osErrorOf([&] { client.GetBytes(U(server.Url("/loop"))); }), NET_ERROR_REDIRECT_FAILED);
  size_t loops = 0;
  // The server's log also holds the earlier requests of this test, so only those for the looping
  // target are counted.
  for (const auto& r : server.Requests()) loops += r.Target == "/loop";
  EXPECT_EQ(loops, 11u);  // the first request and ten redirects
}

TEST(InetClientTest, CredentialsStayWithTheirHost) {
  TLoopbackServer target(echoTarget);
  const std::string elsewhere = target.Url("/landing");
  TLoopbackServer server([&](const TLoopRequest&) {
    return TLoopReply{HttpReply(301, "", "", "Location: " + elsewhere + "\r\n")};
  });
  THtInetClient client;
  client.User = u"user";
  client.Password = u"pass";
  EXPECT_EQ(client.Get(U(server.Url("/start"))), u"GET /landing");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(server.Requests()[0].HasHeader("Authorization"));
  ASSERT_EQ(target.Requests().size(), 1u);
  EXPECT_FALSE(target.Requests()[0].HasHeader("Authorization"));
}

TEST(InetClientTest, TimeOutLimitsAnIdleResponse) {
  // The reply is held back far longer than the TimeOut set below, so the client gives up while it
  // waits in silence; the next test covers a reply that keeps trickling.
  TLoopbackServer server([](const TLoopRequest&) { return TLoopReply{HttpReply(200, "", "late"), 5000}; });
  THtInetClient client;
  client.TimeOut = 200;
  EXPECT_EQ(osErrorOf([&] { client.Get(U(server.Url("/slow"))); }), NET_ERROR_TIMEOUT);
}

// A server that keeps a byte moving never trips the idle limit; TimeOut
// still ends the request, and so does the service's own bound when the
// client sets none.
TEST(InetClientTest, TimeOutBoundsTheWholeRequest) {
  // The 120 body bytes alone take 120 x 50 ms = 6 s to arrive, so a request that ends within three
  // seconds was cut off.
  const std::string reply = HttpReply(200, "text/plain", std::string(120, 'x'));
  TLoopbackServer server([&](const TLoopRequest&) {
    TLoopReply r{reply};
    r.DripMs = 50;  // about 6 s for the whole reply
    return r;
  });
  // Gives the error code together with the time the call took. The steady clock keeps a change of
  // the system time from spoiling the measurement.
  const auto timed = [](auto call) {
    const auto start = std::chrono::steady_clock::now();
    const int error = osErrorOf(call);
    return std::make_pair(error, std::chrono::steady_clock::now() - start);
  };
  THtInetClient client;
  client.TimeOut = 400;
  for (bool bytes : {false, true}) {
    const auto [error, took] = timed([&] {
      if (bytes) client.GetBytes(U(server.Url("/drip")));
      else client.Get(U(server.Url("/drip")));
    });
    EXPECT_EQ(error, NET_ERROR_TIMEOUT) << "GetBytes " << bytes;
    // Three seconds leave a busy machine ample slack over the 400 ms limit, yet stay well below
    // what the full reply needs.
    EXPECT_LT(took, std::chrono::seconds(3)) << "GetBytes " << bytes;
  }
  // The same bound one layer down: the session is used directly, with its limit given in the
  // request and no client involved.
  THttpSession session;
  THttpRequest request;
  request.Url = server.Url("/drip");
  request.TotalTimeoutMs = 400;
  TBytes body;
  THttpResponse response;
  const auto [error, took] = timed([&] { session.Perform(request, body, response); });
  EXPECT_EQ(error, NET_ERROR_TIMEOUT);
  EXPECT_LT(took, std::chrono::seconds(3));
}

// Bodies past the caller's limit are cut with an error naming it; redirects
// leave neither http nor https.
TEST(InetClientTest, CallersBodyLimitAndForeignRedirects) {
  TLoopbackServer server([](const TLoopRequest& r) {
    if (r.Target == "/to-file") return TLoopReply{HttpReply(302, "", "", "Location: file:///etc/passwd\r\n")};
    if (r.Target == "/to-ftp") return TLoopReply{HttpReply(302, "", "", "Location: ftp://127.0.0.1/x\r\n")};
    if (r.Target == "/to-data") return TLoopReply{HttpReply(302, "", "", "Location: data:,secret\r\n")};
    if (r.Target == "/big") return TLoopReply{HttpReply(200, "", std::string(5000, 'b'))};
    // One byte more than 2 MB: over the 1 MB limit in the table below, but within the client's own
    // limit that applies when MaxBodySize is 0.
    if (r.Target == "/mega") return TLoopReply{HttpReply(200, "", std::string((2u << 20) + 1, 'm'))};
    return TLoopReply{HttpReply(200, "", "ok")};
  });
  THtInetClient client;
  for (const char* target : {"/to-file", "/to-ftp", "/to-data"}) {
    // The first request itself is valid http, so the error is that of a failed redirect and not
    // the one for an unrecognised scheme.
    EXPECT_EQ(osErrorOf([&] { client.Get(U(server.Url(target))); }), NET_ERROR_REDIRECT_FAILED) << target;
    EXPECT_EQ(osErrorOf([&] { client.GetBytes(U(server.Url(target))); }), NET_ERROR_REDIRECT_FAILED) << target;
  }
  // A body of exactly the limit passes, as 5000 bytes do under a limit of 5000. The message gives
  // 1000 in bytes, but 1u << 20 as 1 MB.
  const struct {
    uint64_t Limit;
    const char* Target;
    const char* Error;
  } cases[] = {
      {1000, "/big", "The response body exceeds 1000 bytes"},
      {5000, "/big", ""},
      {1u << 20, "/mega", "The response body exceeds 1 MB"},
      {0, "/mega", ""},  // 0: the client's own limit
  };
  for (const auto& c : cases) {
    client.MaxBodySize = c.Limit;
    EXPECT_EQ(inetErrorOf([&] { client.GetBytes(U(server.Url(c.Target))); }), c.Error) << c.Limit;
    EXPECT_EQ(inetErrorOf([&] { client.Get(U(server.Url(c.Target))); }), c.Error) << c.Limit;
  }
  // The limit stays in force for later requests, and a reply below it still comes through after
  // the refused ones.
  client.MaxBodySize = 1000;
  EXPECT_EQ(client.Get(U(server.Url("/fine"))), u"ok");
}

TEST(InetClientTest, LongUrls) {
  TLoopbackServer server(echoTarget);
  THtInetClient client;
  const std::string url = server.Url("/" + std::string(4100, 'a'));
  // The slash and 4100 letters make a path of 4101 characters. GetBytes answers with an empty
  // result instead of an exception, and sends nothing, as the next line checks.
  EXPECT_TRUE(client.GetBytes(U(url)).empty());
  EXPECT_TRUE(server.Requests().empty());
  // The echoed text is "GET " with its 4 characters, followed by the whole path.
  EXPECT_EQ(client.Get(U(url)).size(), 4 + 4101u);  // text requests have no such limit
}

TEST(InetClientTest, BrokenResponsesRaise) {
  TLoopbackServer server([](const TLoopRequest& r) {
    // 100 bytes are promised and 4 arrive before the connection ends.
    if (r.Target == "/short") return TLoopReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly", 0, true};
    if (r.Target == "/huge")
      return TLoopReply{"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nsmall", 0, true};
    if (r.Target == "/empty") return TLoopReply{"", 0, true};
    if (r.Target == "/reset") return TLoopReply{"", 0, false, true};
    if (r.Target == "/garbage") return TLoopReply{"\x01\x02 not http at all\r\n\r\n", 0, true};
    return TLoopReply{HttpReply(200, "", "ok")};
  });
  THtInetClient client;
  // A short body is an error, never zero-padded data.
  EXPECT_EQ(osErrorOf([&] { client.GetBytes(U(server.Url("/short"))); }), NET_ERROR_CONNECTION_ERROR);
  EXPECT_EQ(osErrorOf([&] { client.Get(U(server.Url("/short"))); }), NET_ERROR_CONNECTION_ERROR);
  // Only five bytes were sent, so the refusal rests on the declared length and not on data
  // received.
  EXPECT_EQ(inetErrorOf([&] { client.GetBytes(U(server.Url("/huge"))); }), "The response body exceeds 512 MB");
  EXPECT_EQ(osErrorOf([&] { client.GetBytes(U(server.Url("/empty"))); }), NET_ERROR_INVALID_SERVER_RESPONSE);
  // Which code a reset gives is left open. An exception of another type would also be nonzero, but
  // osErrorOf has by then recorded it as a failure.
  EXPECT_NE(osErrorOf([&] { client.GetBytes(U(server.Url("/reset"))); }), 0);
  EXPECT_EQ(osErrorOf([&] { client.Get(U(server.Url("/garbage"))); }), NET_ERROR_INVALID_SERVER_RESPONSE);
  // The client stays usable.
  EXPECT_EQ(client.Get(U(server.Url("/fine"))), u"ok");
}

// The size limit also holds for a body without Content-Length; shown with a
// small limit on the service underneath the client.
TEST(HttpSessionTest, BodyLimitStopsAChunkedBody) {
  TLoopbackServer server([](const TLoopRequest&) {
    std::string chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk size 200 is hexadecimal for 512, so ten chunks carry 5120 bytes. The first limit
    // below, 2000, falls inside the fourth chunk; the second is met exactly.
    for (int i = 0; i < 10; ++i) chunks += "200\r\n" + std::string(512, 'z') + "\r\n";
    return TLoopReply{chunks + "0\r\n\r\n"};
  });
  THttpSession session;
  THttpRequest request;
  request.Url = server.Url("/chunks");
  request.MaxBodySize = 2000;
  TBytes body;
  THttpResponse response;
  session.Perform(request, body, response);
  // The session throws nothing when the limit is hit: it sets this flag and leaves no more than
  // the permitted bytes in the body.
  EXPECT_TRUE(response.BodyTooLarge);
  EXPECT_LE(body.size(), 2000u);
  request.MaxBodySize = 5120;
  // Emptied so that the size checked below is that of the second run alone. The response is reused
  // as it is, so Perform has to reset the flag itself.
  body.clear();
  session.Perform(request, body, response);
  EXPECT_FALSE(response.BodyTooLarge);
  EXPECT_EQ(body.size(), 5120u);
}

// No server is started, because the URL alone must decide. Malformed text, a port above 65535 and
// line breaks count as invalid, while a well-formed URL of another scheme has its own code.
TEST(InetClientTest, MalformedAndForeignUrlsAreRefused) {
  THtInetClient client;
  const struct {
    const char16_t* url;
    int error;
  } cases[] = {
      {u"", NET_ERROR_INVALID_URL},
      {u"not a url", NET_ERROR_INVALID_URL},
      {u"http://", NET_ERROR_INVALID_URL},
      {u"http://127.0.0.1:99999/", NET_ERROR_INVALID_URL},
      {u"http://127.0.0.1/a\r\nX-Evil: 1", NET_ERROR_INVALID_URL},
      {u"file:///etc/passwd", NET_ERROR_UNRECOGNIZED_SCHEME},
      {u"ftp://127.0.0.1/", NET_ERROR_UNRECOGNIZED_SCHEME},
      {u"gopher://127.0.0.1/", NET_ERROR_UNRECOGNIZED_SCHEME},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(osErrorOf([&] { client.Get(c.url); }), c.error) << StringToUtf8(c.url);
    EXPECT_EQ(osErrorOf([&] { client.GetBytes(c.url); }), c.error) << StringToUtf8(c.url);
  }
}

TEST(InetClientTest, OneClientSharedByTwoThreads) {
  TLoopbackServer server(echoTarget);
  THtInetClient client;
  const String page = U(server.Url("/page")), image = U(server.Url("/image"));
  std::thread loader([&] {
    // "GET /image" is 10 bytes, so a reply meant for the other thread, "GET /page" with 9, would
    // be noticed.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(client.GetBytes(image).size(), 10u);
  });
  for (int i = 0; i < 20; ++i) EXPECT_EQ(client.Get(page), u"GET /page");
  // The join must come before the count, or requests of the loader could still be missing from the
  // 40.
  loader.join();
  EXPECT_EQ(server.Requests().size(), 40u);
}

// TLS: servers with certificates made here, trusted only when the client
// is told to.
class InetClientTlsTest : public ::testing::Test {
 protected:
  // Both certificates are made once for the suite and are without an issuer. The authority does
  // not vouch for the server; it serves to issue a client certificate and to be named by a server
  // that asks for one.
  static void SetUpTestSuite() {
    authority_ = new ht_test::TTestCert(ht_test::MakeTestCert("Tarnwick test authority", nullptr, false, true));
    serverCert_ = new ht_test::TTestCert(ht_test::MakeTestCert("127.0.0.1", nullptr, true, false));
  }
  static void TearDownTestSuite() {
    delete authority_;
    delete serverCert_;
  }
  // A context for the self-signed server certificate.
  static SSL_CTX* context(int minVersion = 0, int maxVersion = 0, bool wantClientCert = false) {
    // The authority is handed over only when the server is to demand a client certificate.
    return ht_test::MakeServerContext(*serverCert_, minVersion, maxVersion, wantClientCert ? authority_ : nullptr);
  }
  // Writes the server's own certificate to a file and returns its path. Being self-signed, it is
  // its own root, so trusting it is enough. The file lies in a folder of the fixture, which
  // googletest builds anew for each test.
  String trustFile() const { return U(dir_.Write("trusted.pem", serverCert_->CertPem())); }

  ht_test::TTempDir dir_;
  static ht_test::TTestCert* authority_;
  static ht_test::TTestCert* serverCert_;
};

ht_test::TTestCert* InetClientTlsTest::authority_ = nullptr;
ht_test::TTestCert* InetClientTlsTest::serverCert_ = nullptr;

// Frees the context at the end of the test. Declare it before the server that uses it, as the
// tests here do, so that it is destroyed after that server. It must not be copied, since each copy
// would free the same context.
struct ContextHolder {
  SSL_CTX* ctx;
  ~ContextHolder() { SSL_CTX_free(ctx); }
};

TEST_F(InetClientTlsTest, SelfSignedServerIsRefusedUntilTrusted) {
  ContextHolder tls{context()};
  TLoopbackServer server(echoTarget, tls.ctx);
  THtInetClient client;
  EXPECT_EQ(osErrorOf([&] { client.Get(U(server.Url("/page"))); }), NET_ERROR_SECURE_FAILURE);
  EXPECT_EQ(osErrorOf([&] { client.GetBytes(U(server.Url("/img"))); }), NET_ERROR_SECURE_FAILURE);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(server.PlainOnTls(), 0);  // no retry in plain HTTP

  // Set on a client that has already failed: the setting takes effect with its next request.
  client.TrustedCertificates = trustFile();
  EXPECT_EQ(client.Get(U(server.Url("/page"))), u"GET /page");
  // The trust belongs to that client alone.
  THtInetClient other;
  EXPECT_EQ(osErrorOf([&] { other.Get(U(server.Url("/page"))); }), NET_ERROR_SECURE_FAILURE);
}

TEST_F(InetClientTlsTest, RedirectsNeverLeaveHttps) {
  TLoopbackServer plain(echoTarget);
  const std::string plainUrl = plain.Url("/downgraded");
  ContextHolder tls{context()};
  TLoopbackServer server(
      [&](const TLoopRequest& r) {
        if (r.Target == "/to-http") return TLoopReply{HttpReply(302, "", "", "Location: " + plainUrl + "\r\n")};
        if (r.Target == "/to-file") return TLoopReply{HttpReply(302, "", "", "Location: file:///etc/hostname\r\n")};
        return TLoopReply{HttpReply(302, "", "", "Location: /final\r\n")};
      },
      tls.ctx);
  THtInetClient client;
  // With the certificate trusted the handshake succeeds, so the errors below can come only from
  // the redirects. The plain server exists to show that it is never contacted.
  client.TrustedCertificates = trustFile();
  EXPECT_EQ(osErrorOf([&] { client.Get(U(server.Url("/to-http"))); }), NET_ERROR_REDIRECT_FAILED);
  EXPECT_EQ(osErrorOf([&] { client.GetBytes(U(server.Url("/to-file"))); }), NET_ERROR_REDIRECT_FAILED);
  EXPECT_TRUE(plain.Requests().empty());
}

TEST_F(InetClientTlsTest, OnlyTls12And13) {
  // Equal lower and upper bounds pin each server to a single protocol version, and the trust given
  // below leaves that version as the sole reason for a refusal.
  ContextHolder only13{context(TLS1_3_VERSION, TLS1_3_VERSION)};
  ContextHolder only11{context(TLS1_1_VERSION, TLS1_1_VERSION)};
  TLoopbackServer modern(echoTarget, only13.ctx);
  TLoopbackServer old(echoTarget, only11.ctx);
  THtInetClient client;
  client.TrustedCertificates = trustFile();
  EXPECT_EQ(client.Get(U(modern.Url("/new"))), u"GET /new");
  EXPECT_EQ(osErrorOf([&] { client.Get(U(old.Url("/old"))); }), NET_ERROR_SECURE_CHANNEL_ERROR);
  // Get tried once more on a fresh handle, as securely; GetBytes does not.
  EXPECT_TRUE(eventually([&] { return old.FailedHandshakes() == 2; }));
  EXPECT_EQ(osErrorOf([&] { client.GetBytes(U(old.Url("/old"))); }), NET_ERROR_SECURE_CHANNEL_ERROR);
  // The count goes from 2 to 3, so GetBytes made one attempt. The server counts on its own
  // threads, hence the wait.
  EXPECT_TRUE(eventually([&] { return old.FailedHandshakes() == 3; }));
  EXPECT_TRUE(old.Requests().empty());
  EXPECT_EQ(old.PlainOnTls(), 0);
}

TEST_F(InetClientTlsTest, ClientCertificatesComeFromTheStoreFolder) {
  ContextHolder tls{context(0, 0, true)};
  TLoopbackServer server(echoTarget, tls.ctx);
  ht_test::TTempDir store;
  // The variable names the folder in which the client looks for certificates of its own. It is
  // still empty at the first request, which therefore fails.
  setenv("TARNWICK_CERT_STORE", store.Path.c_str(), 1);
  THtInetClient client;
  client.TrustedCertificates = trustFile();
  EXPECT_EQ(inetErrorOf([&] { client.Get(U(server.Url("/private"))); }), "No SSL certificates found");

  // A certificate of another issuer does not fit; one of the named issuer does.
  const ht_test::TTestCert stranger = ht_test::MakeTestCert("stranger", nullptr, false, false);
  // The private key goes into the same file, as a client must prove that it holds the key. The
  // file names put the stranger before the fitting certificate.
  store.Write("a-stranger.pem", stranger.CertPem() + stranger.KeyPem());
  EXPECT_EQ(inetErrorOf([&] { client.GetBytes(U(server.Url("/private"))); }), "No SSL certificates found");
  const ht_test::TTestCert mine = ht_test::MakeTestCert("me", authority_, false, false);
  // Added while the client is in use: the next request finds it, so the folder's contents are not
  // fixed when the client is created.
  store.Write("b-mine.pem", mine.CertPem() + mine.KeyPem());
  EXPECT_EQ(client.Get(U(server.Url("/private"))), u"GET /private");
  std::vector<String> accepted;
  // Lists the files that fit the server's demand, so the stranger's is absent although it is still
  // in the folder.
  client.GetClientCertificates(accepted);
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0], U(store.Path + "/b-mine.pem"));
  unsetenv("TARNWICK_CERT_STORE");
}

}  // namespace
}  // namespace ht
