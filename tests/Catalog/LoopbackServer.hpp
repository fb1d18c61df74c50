#pragma once
// A small HTTP and HTTPS server for the catalog's tests: bound to 127.0.0.1 on an ephemeral port, one connection at
// a time on its own thread, every wait bounded, stopped by its destructor. Its certificates come from an authority
// made for the run (TestAuthority), which a test trusts through SSL_CERT_FILE.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace TestSupport {

// Owns one key and certificate and frees both on destruction.
struct TestCertificate {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    ~TestCertificate() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

// A certificate authority and one server certificate for 127.0.0.1 issued by it.
class TestAuthority {
public:
    // The authority signs itself. The server certificate names the authority as issuer and is
    // signed with its key, so trusting the authority's file is enough for the client.
    TestAuthority() {
        MakeKey(ca_);
        ca_.certificate = MakeCertificate(ca_.key, nullptr, ca_.key, "Solvane test CA", true);
        MakeKey(server_);
        server_.certificate = MakeCertificate(server_.key, ca_.certificate, ca_.key, "127.0.0.1", false);
    }
    // Writes the authority's certificate as PEM, for SSL_CERT_FILE.
    bool WriteCaFile(const std::filesystem::path& file) const {
        FILE* f = std::fopen(file.c_str(), "w");
        if (f == nullptr)
            return false;
        bool ok = PEM_write_X509(f, ca_.certificate) == 1;
        // fclose runs even when the write failed, and either failure makes the result false.
        return std::fclose(f) == 0 && ok;
    }
    const TestCertificate& Server() const { return server_; }

private:
    static void MakeKey(TestCertificate& c) { c.key = EVP_EC_gen("P-256"); }

    static void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // A certificate with no issuer serves as its own issuer in the extension context, from
        // which the key identifier extensions are worked.
        X509V3_set_ctx(&ctx, issuer != nullptr ? issuer : cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }

    static X509* MakeCertificate(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, const char* name, bool ca) {
        // Serials count up across every certificate of the run, so no two made in one run share a
        // serial.
        static long serial = 1;
        X509* cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
        // notBefore lies an hour back, so the certificate is already valid when a test starts.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, key);
        X509_NAME* subject = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1,
                                   0);
        X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : subject);
        if (ca) {
            AddExtension(cert, issuer, NID_basic_constraints, "critical,CA:TRUE");
            AddExtension(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
            AddExtension(cert, issuer, NID_subject_key_identifier, "hash");
        } else {
            AddExtension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
            AddExtension(cert, issuer, NID_key_usage, "critical,digitalSignature");
            AddExtension(cert, issuer, NID_ext_key_usage, "serverAuth");
            AddExtension(cert, issuer, NID_subject_alt_name, "IP:127.0.0.1");
            AddExtension(cert, issuer, NID_authority_key_identifier, "keyid");
        }
        X509_sign(cert, issuerKey, EVP_sha256());
        return cert;
    }

    TestCertificate ca_;
    TestCertificate server_;
};

struct ServedFile {
    int status = 200;
    std::string body;
    std::string extraHeaders; // each line ending in CR LF
    // Whole sends status, headers and body. Stall sends nothing until the server stops. Endless
    // announces a huge length and writes until stopped or cut off.
    enum class Mode { Whole, Stall, Endless } mode = Mode::Whole;
};

class LoopbackServer {
public:
    // With an authority the server speaks TLS with its server certificate; without one, plain HTTP.
    explicit LoopbackServer(const TestAuthority* authority = nullptr) {
        if (authority != nullptr) {
            tls_ = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate(tls_, authority->Server().certificate);
            SSL_CTX_use_PrivateKey(tls_, authority->Server().key);
        }
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only, ever
        // Port 0 lets the system pick a free port, read back just below with getsockname.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }

    ~LoopbackServer() { Stop(); }

    void Stop() {
        // exchange makes Stop run once, so the destructor's call after an explicit Stop returns at
        // once.
        if (stopping_.exchange(true))
            return;
        // The thread leaves once it sees stopping_, which its accept loop and the Stall and
        // Endless loops check. The listener and context are freed only after it has joined.
        thread_.join();
        ::close(listener_);
        SSL_CTX_free(tls_);
        tls_ = nullptr;
    }

    void Serve(const std::string& path, int status, std::string body, std::string extraHeaders = "",
               ServedFile::Mode mode = ServedFile::Mode::Whole) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second Serve for the same target replaces the first. The target must match the request
        // exactly, query string included.
        files_[path] = ServedFile{status, std::move(body), std::move(extraHeaders), mode};
    }

    std::string Url(const std::string& path = "/") const {
        return std::string(tls_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Counts only requests whose head was read, so a failed handshake or a client that closes
    // early adds nothing.
    int Requests() const { return requests_; }
    std::string LastRequest() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastRequest_;
    }

private:
    struct Connection {
        int fd = -1;
        SSL* ssl = nullptr;
        int Write(const char* data, size_t size) {
            // Plain sends use MSG_NOSIGNAL, while TLS writes rely on the SIGPIPE block in Run.
            return ssl != nullptr ? SSL_write(ssl, data, static_cast<int>(size))
                                  : static_cast<int>(::send(fd, data, size, MSG_NOSIGNAL));
        }
        int Read(char* data, size_t size) {
            return ssl != nullptr ? SSL_read(ssl, data, static_cast<int>(size))
                                  : static_cast<int>(::recv(fd, data, size, 0));
        }
    };

    bool WaitReadable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void Run() {
        // A client that stops reading (a body past its limit) closes the connection under a TLS write: the write
        // must fail, not end the test program with SIGPIPE. Only this thread blocks it; the client keeps its own.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        // stopping_ is checked at least every 20 ms, the poll's time-out, so Stop never waits on a
        // blocking accept.
        while (!stopping_) {
            if (!WaitReadable(listener_, 20))
                continue;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // No time-out of its own: a slow client still gets its answer, and every client of the tests sends its
            // request or closes.
            Connection c{fd, nullptr};
            if (tls_ != nullptr) {
                c.ssl = SSL_new(tls_);
                SSL_set_fd(c.ssl, fd);
                // A failed handshake, as when the client refuses the certificate, closes the
                // connection without reading a request.
                if (SSL_accept(c.ssl) != 1) {
                    SSL_free(c.ssl);
                    ::close(fd);
                    continue;
                }
            }
            Handle(c);
            if (c.ssl != nullptr) {
                SSL_shutdown(c.ssl);
                SSL_free(c.ssl);
            }
            ::close(fd);
        }
    }

    void Handle(Connection& c) {
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the head, or until 64 KiB; a request body is never
        // read. A close or error first drops the connection uncounted.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            int n = c.Read(buffer, sizeof buffer);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<size_t>(n));
        }
        ++requests_;
        size_t space = request.find(' ');
        size_t space2 = request.find(' ', space + 1);
        // The target lies between the first two spaces, so "GET /a?x=1 HTTP/1.1" gives "/a?x=1".
        std::string path = request.substr(space + 1, space2 - space - 1);
        ServedFile file;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lastRequest_ = request;
            // The answer is copied under the lock, so the writes below run without holding it.
            auto it = files_.find(path);
            if (it == files_.end()) {
                file.status = 404;
                file.body = "nao tem";
            } else {
                file = it->second;
            }
        }
        if (file.mode == ServedFile::Mode::Stall) {
            while (!stopping_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        std::string head =
            "HTTP/1.1 " + std::to_string(file.status) + " X\r\nConnection: close\r\n" + file.extraHeaders;
        if (file.mode == ServedFile::Mode::Endless) {
            // The length is far beyond any client limit, so the client must stop at its own limit.
            head += "Content-Length: 1000000000000\r\n\r\n";
            if (c.Write(head.data(), head.size()) <= 0)
                return;
            std::string chunk(1 << 16, 'x');
            // Writes 64 KiB chunks until a write fails or the server stops.
            while (!stopping_ && c.Write(chunk.data(), chunk.size()) > 0) {
            }
            return;
        }
        head += "Content-Length: " + std::to_string(file.body.size()) + "\r\n\r\n";
        std::string all = head + file.body;
        // Writes in slices of at most 64 KiB and resumes after partial writes. A failed write
        // drops the rest.
        for (size_t at = 0; at < all.size();) {
            int n = c.Write(all.data() + at, std::min<size_t>(all.size() - at, 1 << 16));
            if (n <= 0)
                return;
            at += static_cast<size_t>(n);
        }
    }

    SSL_CTX* tls_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, ServedFile> files_;
    std::string lastRequest_;
};

} // namespace TestSupport
