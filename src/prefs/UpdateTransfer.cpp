/*
 * Runs one GET through a QNetworkAccessManager and turns the reply's signals into a Result.
 * onMetaData checks the final answer's status and Content-Length. onReadyRead counts each chunk
 * against the announced length and passes it to the sink or to body_. onFinished settles whatever
 * remains. Every outcome goes through end(), which records the result, lets go of the reply and
 * emits Finished. Handlers return early once result_ has left Running, so late signals change
 * nothing.
 */
#include "prefs/UpdateTransfer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

UpdateTransfer::UpdateTransfer(QNetworkAccessManager& manager, const QUrl& url, const QString& userAgent,
                               int timeoutMs, qint64 maxLength, Sink sink, QObject* parent)
    : QObject(parent),
      manager_(manager),
      url_(url),
      userAgent_(userAgent),
      timeoutMs_(timeoutMs),
      maxLength_(maxLength),
      sink_(std::move(sink)) {}

UpdateTransfer::~UpdateTransfer() {
  releaseReply();
}

void UpdateTransfer::Start() {
  QNetworkRequest request(url_);
  request.setHeader(QNetworkRequest::UserAgentHeader, userAgent_);
  // Compressed bodies would arrive longer than their announced length.
  request.setRawHeader("Accept-Encoding", "identity");
  // The no-cache header keeps intermediate caches from answering, and AlwaysNetwork keeps Qt's own
  // cache from answering with a stored copy.
  request.setRawHeader("Cache-Control", "no-cache");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // After timeoutMs with no data, Qt aborts the reply and reports OperationCanceledError, which
  // onFinished rewords.
  request.setTransferTimeout(timeoutMs_);
  reply_ = manager_.get(request);
  connect(reply_, &QNetworkReply::metaDataChanged, this, &UpdateTransfer::onMetaData);
  connect(reply_, &QNetworkReply::readyRead, this, &UpdateTransfer::onReadyRead);
  connect(reply_, &QNetworkReply::finished, this, &UpdateTransfer::onFinished);
}

void UpdateTransfer::Cancel() {
  if (result_ == Result::Running) end(Result::Cancelled, QStringLiteral("cancelled"));
}

// Reads the final answer's status and length once they are there (redirects pass by).
void UpdateTransfer::onMetaData() {
  if (headersChecked_ || result_ != Result::Running || !reply_) return;
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Status 0 means no HTTP answer yet, and 3xx is a redirect that Qt follows; both wait for the
  // next metaDataChanged.
  if (status == 0 || (status >= 300 && status < 400)) return;
  // An error answer ends by itself (aborting it while Qt reports the error warns): let it run out.
  if (status != 200) return end(Result::Unreachable, QStringLiteral("HTTP status %1").arg(status), false);
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  bool ok = false;
  // A missing, non-numeric or negative Content-Length ends the transfer, because Done needs a
  // known length to count up to.
  length_ = length.toLongLong(&ok);
  if (!length.isValid() || !ok || length_ < 0) {
    length_ = -1;
    return end(Result::Unreachable, QStringLiteral("the server announced no length"));
  }
  // Example: with maxLength at 10 MB, an announced 12 MB ends as TooLong before any byte is read.
  if (length_ > maxLength_)
    return end(Result::TooLong,
               QStringLiteral("%1 bytes announced, at most %2 taken").arg(length_).arg(maxLength_));
  headersChecked_ = true;
  emit Progress(0, length_);
}

void UpdateTransfer::onReadyRead() {
  // readyRead may come before the metadata has been checked. Checking first keeps chunks from
  // being counted against a length of -1.
  if (!headersChecked_) onMetaData();
  if (!headersChecked_ || result_ != Result::Running || !reply_ || !reply_->isReadable()) return;
  const QByteArray chunk = reply_->readAll();
  if (chunk.isEmpty()) return;
  received_ += chunk.size();
  // The count is checked before the chunk is handed on, so the sink never receives bytes past the
  // announced length.
  if (received_ > length_)
    return end(Result::TooLong, QStringLiteral("more than the announced %1 bytes arrived").arg(length_));
  if (sink_) {
    if (!sink_(chunk)) return end(Result::SinkFailed, QStringLiteral("the data could not be stored"));
  } else {
    body_.append(chunk);
  }
  emit Progress(received_, length_);
}

void UpdateTransfer::onFinished() {
  if (result_ != Result::Running || !reply_) return;
  // Drains bytes still buffered in the reply before the outcome is judged.
  onReadyRead();
  if (result_ != Result::Running || !reply_) return;
  QString why = reply_->errorString();
  if (reply_->error() == QNetworkReply::OperationCanceledError)
    why = QStringLiteral("no data for %1 ms").arg(timeoutMs_);
  // An error with no checked headers means the final answer never came, so it is Unreachable
  // rather than Truncated.
  if (!headersChecked_) return end(Result::Unreachable, why);
  if (reply_->error() != QNetworkReply::NoError) return end(Result::Truncated, why);
  if (received_ != length_)
    return end(Result::Truncated, QStringLiteral("%1 of %2 bytes arrived").arg(received_).arg(length_));
  end(Result::Done, {});
}

// Finished is emitted from here, possibly inside Cancel(): receivers delete the transfer later.
// The reply is aborted from the event loop, never inside one of its own signals.
void UpdateTransfer::end(Result result, const QString& error, bool abort) {
  // result_ is set before the reply is released and Finished is emitted, so a receiver reading
  // Outcome() sees the final value.
  result_ = result;
  error_ = error;
  releaseReply(abort);
  emit Finished();
}

void UpdateTransfer::releaseReply(bool abort) {
  if (QNetworkReply* reply = reply_) {
    reply_ = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    // Without abort, a reply still running, such as an HTTP error answer, is left to finish and
    // deletes itself then.
    if (!abort && reply->isRunning()) {
      connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
      return;
    }
    // Queued so the abort and deletion happen from the event loop, after the signal handler now
    // running has returned.
    QMetaObject::invokeMethod(
        reply,
        [reply] {
          if (reply->isRunning()) reply->abort();
          reply->deleteLater();
        },
        Qt::QueuedConnection);
  }
}
