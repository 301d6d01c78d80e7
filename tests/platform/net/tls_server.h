// An https server on 127.0.0.1 whose certificate is made on the spot and signed by itself: valid
// for 127.0.0.1 and within its dates, but issued by nobody the system trusts.
#pragma once

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace ny::test {

// Construction does all the work in order: write the key pair to disk, load it, bind a port, start
// the listening thread. A test then checks valid(), posts to url() and reads requests(). The
// object can't be copied, since the handler and the thread both capture this.
class SelfSignedTlsServer {
 public:
  SelfSignedTlsServer() : dir_(make_dir()) {
    write_certificate((dir_ / "cert.pem").string(), (dir_ / "key.pem").string());
    server_ = std::make_unique<httplib::SSLServer>((dir_ / "cert.pem").c_str(),
                                                   (dir_ / "key.pem").c_str());
    // Runs on the server's own threads, hence the atomic counter. A client that rejects the
    // certificate ends the handshake before any request is sent, so it leaves the count at 0.
    server_->Post(".*", [this](const httplib::Request&, httplib::Response& res) {
      requests_.fetch_add(1);
      res.set_content("ok", "text/plain");
    });
    // Binding before the thread starts makes the port known here; the system picks a free one.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Its stop() does nothing until the listening loop has begun.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~SelfSignedTlsServer() {
    // stop() makes listen_after_bind() return, which lets join() finish; the server is destroyed
    // only once no thread is using it.
    server_->stop();
    thread_.join();
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
  SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

  bool valid() const { return server_->is_valid() && port_ > 0; }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requests() const { return requests_.load(); }

 private:
  static std::filesystem::path make_dir() {
    // mkdtemp() writes the chosen name over the X's, so it needs this writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "ny-tls-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return std::filesystem::temp_directory_path();
    return pattern;
  }

  static void write_certificate(const std::string& cert_path, const std::string& key_path) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // Clients match an IP address against this extension rather than the common name.
    if (X509_EXTENSION* san =
            X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
      // X509_add_ext() stores a copy, so the extension is still ours to free.
      X509_add_ext(cert, san, -1);
      X509_EXTENSION_free(san);
    }
    // The signature covers all the fields above, so signing comes last.
    X509_sign(cert, key, EVP_sha256());
    if (FILE* f = std::fopen(key_path.c_str(), "w")) {
      // With no cipher the key is written unencrypted, and loading it needs no passphrase.
      PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
      std::fclose(f);
    }
    if (FILE* f = std::fopen(cert_path.c_str(), "w")) {
      PEM_write_X509(f, cert);
      std::fclose(f);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  std::filesystem::path dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace ny::test
