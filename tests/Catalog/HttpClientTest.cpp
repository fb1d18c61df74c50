/*
 * Exercises the catalog's HTTP client against loopback servers: request headers, status and size
 * limits, time-outs, redirects, certificate checks and the Portuguese error texts. Each test runs
 * under the shared fixture, so the client trusts only the run's own authority and uses no proxy. A
 * server built with that authority speaks HTTPS, and one built without it speaks plain HTTP.
 */
#include "Catalog/HttpClient.hpp"

#include "CatalogTestFixture.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Kandelor;
using TestSupport::LoopbackServer;
using TestSupport::ServedFile;

namespace {

using HttpClient = TestSupport::CatalogTest;

// Time-outs short enough for the stalled-server test: the 4000 ms deadline ends a transfer that
// never receives an answer.
Http::Timeouts Short() {
    Http::Timeouts t;
    t.connectMs = 2000;
    t.receiveMs = 1000;
    t.deadlineMs = 4000;
    return t;
}

} // namespace

TEST_F(HttpClient, GetsOverVerifiedTls) {
    LoopbackServer server(&Authority());
    server.Serve("/cat/catalogo.json?x=1", 200, "{\"a\":1}");
    server.Serve("/", 200, "raiz");
    Http::Response r = Http::Get(server.Url("/cat/catalogo.json?x=1"), 1000);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"a\":1}");
    std::string request = server.LastRequest();
    // rfind at position 0 checks that the request starts with this line, with the query string
    // kept in the target.
    EXPECT_EQ(request.rfind("GET /cat/catalogo.json?x=1 HTTP/1.1\r\n", 0), 0u) << request;
    for (const char* header :
         {"User-Agent: Solvane/1.0 (Archicad add-on)\r\n", "Cache-Control: no-cache\r\n", "Pragma: no-cache\r\n"})
        EXPECT_NE(request.find(header), std::string::npos) << header;
    // An address without a path asks for "/".
    std::string bare = server.Url("");
    EXPECT_EQ(Http::Get(bare, 1000).body, "raiz");
}

TEST_F(HttpClient, StatusAndLimitTexts) {
    LoopbackServer server(&Authority());
    // A body of exactly 100000 bytes tests the limit at its edge: an equal limit passes, and one
    // byte less is refused.
    server.Serve("/exato", 200, std::string(100000, 'a'));
    server.Serve("/erro", 500, "falhou");
    struct Case {
        std::string path;
        size_t limit;
        bool ok;
        std::string error;
    };
    // The size text shows the limit in whole MB rounded down, so 99999 / 1048576 gives 0. A path
    // the server does not know gets the server's 404.
    const Case cases[] = {
        {"/exato", 100000, true, ""},
        {"/exato", 99999, false, "arquivo grande demais (mais de 0 MB)"},
        {"/nada", 1000, false, "arquivo nao encontrado no servidor (404): " + server.Url("/nada")},
        {"/erro", 1000, false, "o servidor respondeu 500 para " + server.Url("/erro")},
    };
    for (const auto& c : cases) {
        Http::Response r = Http::Get(server.Url(c.path), c.limit);
        EXPECT_EQ(r.ok, c.ok) << c.path;
        EXPECT_EQ(r.error, c.error) << c.path;
        // Even a refused body is never longer than the limit.
        EXPECT_LE(r.body.size(), c.limit);
    }
    // Credentials in an address never reach a text.
    std::string withUser = server.Url("/nada");
    withUser.insert(8, "ana:segredo@");
    EXPECT_EQ(Http::Get(withUser, 1000).error.find("segredo"), std::string::npos);
}

// A server that sends without end is cut at the catalog's own limit, 256 MiB, tested while reading.
TEST_F(HttpClient, EndlessBodyStopsAtTheLimit) {
    LoopbackServer server(&Authority());
    server.Serve("/sem-fim", 200, "", "", ServedFile::Mode::Endless);
    // 268435456 bytes is 256 × 1048576, which the error text shows as 256 MB.
    Http::Response r = Http::Get(server.Url("/sem-fim"), 268435456);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "arquivo grande demais (mais de 256 MB)");
    EXPECT_LE(r.body.size(), 268435456u);
}

// curl's own timer ends the transfer at the deadline with its own message; a client without the deadline would wait
// as long as the server stalls, which is until the test ends it.
TEST_F(HttpClient, StalledServerTimesOutWithinTheDeadline) {
    LoopbackServer server(&Authority());
    server.Serve("/parado", 200, "", "", ServedFile::Mode::Stall);
    Http::Response r = Http::Request("GET", server.Url("/parado"), 1000, Short());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "o servidor demorou demais para responder");
}

TEST_F(HttpClient, RedirectsNeverLeaveHttps) {
    // Without an authority this server speaks plain HTTP, the target of the refused downgrade.
    LoopbackServer plain;
    plain.Serve("/alvo", 200, "inseguro");
    LoopbackServer server(&Authority());
    server.Serve("/para-http", 302, "", "Location: " + plain.Url("/alvo") + "\r\n");
    server.Serve("/para-https", 301, "", "Location: /final\r\n");
    server.Serve("/final", 200, "seguro");
    server.Serve("/laco", 302, "", "Location: /laco\r\n");

    Http::Response down = Http::Get(server.Url("/para-http"), 1000);
    EXPECT_FALSE(down.ok);
    EXPECT_EQ(down.error, "o servidor redirecionou " + server.Url("/para-http") + " para " + plain.Url("/alvo") +
                              " (302), recusado: de https para http, sem conexao segura");
    EXPECT_EQ(plain.Requests(), 0);

    // A relative Location is followed on the same HTTPS server.
    Http::Response same = Http::Get(server.Url("/para-https"), 1000);
    EXPECT_TRUE(same.ok) << same.error;
    EXPECT_EQ(same.body, "seguro");

    Http::Response loop = Http::Get(server.Url("/laco"), 1000);
    EXPECT_EQ(loop.error, "o servidor redirecionou " + server.Url("/laco") + " para " + server.Url("/laco") +
                              " (302), recusado: redirecionamentos demais");
    // The three earlier requests (one for /para-http, then /para-https and /final) leave at most 6
    // for the loop.
    EXPECT_LE(server.Requests(), 3 + 6);
    // Another scheme is never followed; a control character in the target is shown, not sent to the terminal.
    server.Serve("/ftp", 302, "", "Location: ftp://exemplo.invalid/x\x1b]0;t\r\n");
    Http::Response ftp = Http::Get(server.Url("/ftp"), 1000);
    EXPECT_EQ(ftp.error, "o servidor redirecionou " + server.Url("/ftp") +
                             " para ftp://exemplo.invalid/x\\x1B]0;t (302), recusado: so http e https sao seguidos");
}

TEST_F(HttpClient, UntrustedCertificateIsRefused) {
    TestSupport::TestAuthority stranger;
    LoopbackServer server(&stranger);
    server.Serve("/catalogo.json", 200, "{}");
    // The client's own time-outs: a refusal is not a matter of time, however slow the handshake.
    Http::Response r = Http::Request("GET", server.Url("/catalogo.json"), 1000, Http::Timeouts{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "falha na conexao segura (certificado)");
    // The handshake fails before any request is read, so the server counts none.
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(HttpClient, AddressAndNetworkFailures) {
    struct Case {
        std::string url;
        std::string error;
    };
    // A port nobody listens on: bind one, read its number, close it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // Nothing listens on the freed port, so connecting is refused rather than left to time out.
    const std::string closed = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
    // Text without a scheme, an ftp address and a file address are all refused as invalid
    // addresses.
    const Case cases[] = {
        {"catalogo.json", "endereco invalido: catalogo.json"},
        {"ftp://127.0.0.1/x", "endereco invalido: ftp://127.0.0.1/x"},
        {"file:///etc/passwd", "endereco invalido: file:///etc/passwd"},
        {closed, "nao foi possivel conectar ao servidor"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Http::Request("GET", c.url, 1000, Http::Timeouts{}).error, c.error) << c.url;

    struct Text {
        std::uint32_t code;
        const char* text;
    };
    // Each listed network error code maps to a fixed text. A code with no text of its own, such as
    // 12157, is shown with its number.
    for (Text t : {Text{12002, "o servidor demorou demais para responder"},
                   {12005, "endereco invalido"},
                   {12006, "endereco invalido"},
                   {12007, "endereco nao encontrado (sem internet, ou o nome do servidor esta errado)"},
                   {12029, "nao foi possivel conectar ao servidor"},
                   {12030, "a conexao caiu"},
                   {12175, "falha na conexao segura (certificado)"},
                   {12157, "erro de rede 12157"}})
        EXPECT_EQ(Http::NetworkErrorText(t.code), t.text);
}
