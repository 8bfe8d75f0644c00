/*
 * Reads packets from the container on its own thread and routes video and audio packets into their
 * queues, each tagged with the serial current when it was read. After end of file or a read error
 * it sends one null packet per queue and then waits for a seek or an abort. A seek moves the
 * reader, using fallbacks, and clears the end state.
 */
#include "media/PlayerSession.h"

void TFFPlayer::Session::DemuxLoop() {
  av::Packet pkt = av::MakePacket();
  int mySerial = serial.load();
  bool endSent = false;
  for (;;) {
    int64_t target = -1;
    {
      std::unique_lock lock(mutex);
      if (endSent) wake.wait(lock, [&] { return abort || seekPending; });
      if (abort) return;
      if (seekPending) {
        seekPending = false;
        target = seekTargetUs;
        mySerial = serial.load();
      }
    }
    if (target >= 0) {
      const int64_t ts = target + startUs;
      // If the seek fails, a backward seek to the target is tried, then a backward seek to the
      // start.
      int err = avformat_seek_file(fmt.get(), -1, INT64_MIN, ts, ts, 0);
      if (err < 0) err = av_seek_frame(fmt.get(), -1, ts, AVSEEK_FLAG_BACKWARD);
      if (err < 0) av_seek_frame(fmt.get(), -1, startUs, AVSEEK_FLAG_BACKWARD);
      endSent = false;
      continue;
    }
    const int err = av_read_frame(fmt.get(), pkt.get());
    if (err < 0) {
      // An EOF reported through the I/O context counts as a normal end, not an error.
      if (err != AVERROR_EOF && !(fmt->pb && avio_feof(fmt->pb))) {
        std::lock_guard lock(mutex);
        error = QStringLiteral("%1: %2").arg(fileName, AvText(err));
      }
      if (!videoPackets.Push(Pkt{nullptr, mySerial}, 1)) return;
      if (adec && !audioPackets.Push(Pkt{nullptr, mySerial}, 1)) return;
      endSent = true;
      continue;
    }
    const bool isVideo = pkt->stream_index == videoIndex;
    const bool isAudio = adec && pkt->stream_index == audioIndex;
    if (!isVideo && !isAudio) {
      av_packet_unref(pkt.get());
      continue;
    }
    Pkt p{av::MakePacket(), mySerial};
    av_packet_move_ref(p.pkt.get(), pkt.get());
    // Cost is the payload plus 64, so even empty packets count toward the queue's limit.
    const size_t cost = size_t(p.pkt->size) + 64;
    if (!(isVideo ? videoPackets : audioPackets).Push(std::move(p), cost)) return;
  }
}
