#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTP(S) GET of the update check: the manifest or one file. The server must announce the
// length (Content-Length) and answer 200; the body is handed to Sink chunk by chunk as it arrives
// (or kept in memory without a sink). Ends exactly once with Finished():
//   Done          exactly Length() bytes arrived
//   Unreachable   no answer, an HTTP error, a timeout before the headers, no length announced
//   TooLong       the announced length exceeds the limit, or more bytes than announced arrived
//   Truncated     the transfer broke off or stalled after the headers, fewer bytes than announced
//   SinkFailed    the sink refused a chunk (a write error)
//   Cancelled     Cancel() was called
// A stall of timeoutMs without any byte aborts the transfer. Redirects are followed, never from
// HTTPS to plain HTTP; the body is asked for without compression so its length is the
// announced one. Main thread only.
class UpdateTransfer : public QObject {
  Q_OBJECT
 public:
  enum class Result { Running, Done, Unreachable, TooLong, Truncated, SinkFailed, Cancelled };
  using Sink = std::function<bool(const QByteArray& chunk)>;

  UpdateTransfer(QNetworkAccessManager& manager, const QUrl& url, const QString& userAgent, int timeoutMs,
                 qint64 maxLength, Sink sink = {}, QObject* parent = nullptr);
  ~UpdateTransfer() override;

  void Start();
  void Cancel();

  Result Outcome() const { return result_; }
  QString ErrorText() const { return error_; }
  qint64 Length() const { return length_; }  // -1 until the headers arrived
  qint64 Received() const { return received_; }
  QByteArray Body() const { return body_; }  // without a sink

 signals:
  void Progress(qint64 received, qint64 length);
  void Finished();

 private:
  void onMetaData();
  void onReadyRead();
  void onFinished();
  void end(Result result, const QString& error, bool abort = true);
  void releaseReply(bool abort = true);

  QNetworkAccessManager& manager_;
  QUrl url_;
  QString userAgent_;
  int timeoutMs_;
  qint64 maxLength_;
  Sink sink_;
  QPointer<QNetworkReply> reply_;
  Result result_ = Result::Running;
  QString error_;
  qint64 length_ = -1;
  qint64 received_ = 0;
  bool headersChecked_ = false;
  QByteArray body_;
};
