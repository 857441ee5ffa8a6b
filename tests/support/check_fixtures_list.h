// The damaged files of tests/check_fixtures.h, one of each kind.
#pragma once

namespace check_fixtures {

inline std::vector<Damaged> damaged_files() {
  using D = Defect;
  std::vector<Damaged> out;
  const Damaged flc = sound("sound.flc", false);
  const Damaged fli = sound("sound.fli", true, 320, 200);
  std::vector<Bytes> fr;  // the sound FLC's frames
  file_of(pictures(64, 40, false), false, 100, &fr);
  const uint32_t f1 = 128, f2 = f1 + static_cast<uint32_t>(fr[0].size()), f3 = f2 + static_cast<uint32_t>(fr[1].size());
  auto like = [&](const Damaged& base, const std::string& name, std::vector<D> defects) {
    Damaged d = base;
    d.name = name;
    d.defects = std::move(defects);
    return d;
  };
  auto frames_file = [&](const std::vector<Bytes>& frames) { return flc::file(64, 40, 100, frames); };
  const std::vector<flc::Picture> p = pictures(64, 40, false);
  // A zero width and height (the same fields in FLI and FLC) and a zero
  // speed (at the same offset: FLC's 32 bits, FLI's 16).
  auto push_header_zeros = [&](const Damaged& base, D no_pixels) {
    const std::string ext = base.fli ? ".fli" : ".flc";
    Damaged z = like(base, "zero_width_and_height" + ext, {no_pixels});
    bw_set_u16(z.bytes, 8, 0);
    bw_set_u16(z.bytes, 10, 0);
    out.push_back(z);
    z = like(base, "speed_zero" + ext, {D::kSpeedZero});
    if (base.fli)
      bw_set_u16(z.bytes, kFlcSpeedOffset, 0);
    else
      bw_set_u32(z.bytes, kFlcSpeedOffset, 0);
    z.delay_ms = 0;
    out.push_back(z);
  };

  Damaged d = like(flc, "size_one_past_end.flc", {D::kSizePastEnd});
  bw_set_u32(d.bytes, 0, static_cast<uint32_t>(d.bytes.size() + 1));
  out.push_back(d);

  d = like(flc, "size_10_short.flc", {D::kSizeField});
  bw_set_u32(d.bytes, 0, static_cast<uint32_t>(d.bytes.size() - 10));
  out.push_back(d);

  d = like(flc, "prefix_chunk.flc", {D::kPrefix});
  d.bytes = flc::file(64, 40, 100, fr, flc::cel_prefix(10, 20));
  out.push_back(d);

  d = like(flc, "flags_one.flc", {D::kFlags});
  bw_set_u16(d.bytes, 14, 1);
  out.push_back(d);

  push_header_zeros(flc, D::kNoPixels);

  d = like(flc, "frame1_offset_at_frame2.flc", {D::kFrame1Offset});
  bw_set_u32(d.bytes, kFlcOframe1Offset, f2);
  out.push_back(d);

  d = like(flc, "frame2_offset_zero.flc", {D::kFrame2Zero});
  bw_set_u32(d.bytes, kFlcOframe2Offset, 0);
  out.push_back(d);

  d = like(flc, "frame2_offset_at_frame3.flc", {D::kFrame2Offset});
  bw_set_u32(d.bytes, kFlcOframe2Offset, f3);
  out.push_back(d);

  d = like(flc, "no_ring_frame.flc", {D::kNoRing});
  d.bytes = frames_file({fr[0], fr[1], fr[2]});
  bw_set_u16(d.bytes, 6, 3);
  d.truth.pop_back();
  out.push_back(d);

  d = like(flc, "ring_frame_cut.flc", {D::kFrameCut, D::kSizePastEnd});
  d.bytes.resize(d.bytes.size() - 100);
  d.truth.pop_back();
  out.push_back(d);

  d = like(flc, "two_frames_of_three.flc", {D::kFramesMissing});
  d.bytes = frames_file({fr[0], fr[1]});
  bw_set_u16(d.bytes, 6, 3);
  d.truth.resize(2);
  out.push_back(d);

  {
    flc::Picture extra = picture(64, 40, 5, false);
    d = like(flc, "frames_after_ring.flc", {D::kFramesAfterRing});
    d.bytes = frames_file({fr[0], fr[1], fr[2], fr[3], fixture::frame({fixture::chunk(kFliLc, flc::lc(p[0], extra))})});
    bw_set_u16(d.bytes, 6, 3);
    d.truth.push_back(extra);
    out.push_back(d);
  }

  d = like(flc, "ring_frame_to_frame2.flc", {D::kRingNotFirst});
  d.bytes = frames_file({fr[0], fr[1], fr[2], fixture::frame({fixture::chunk(kFliLc, flc::lc(p[2], p[1]))})});
  d.truth.back() = p[1];
  out.push_back(d);

  {
    // Pictures that change in their top ten rows only, so that frame 2's
    // delta, played after the last segment's ring frame, leaves that
    // segment's rows below.
    std::vector<flc::Picture> a = pictures(64, 40, true), q = pictures(64, 40, true, 20);
    for (flc::Picture& pic : q)
      for (size_t i = 640; i < pic.pixels.size(); i++) pic.pixels[i] = static_cast<uint8_t>(pic.pixels[i] % 200 + 50);
    std::vector<Bytes> seg_a, seg_b;
    file_of(a, false, 100, &seg_a);
    file_of(q, false, 100, &seg_b);
    d = like(flc, "segments_each_with_a_ring.flc", {D::kSegment, D::kRingNotFirst});
    d.bytes = frames_file({seg_a[0], seg_a[1], seg_a[2], seg_a[3], seg_b[0], seg_b[1], seg_b[2], seg_b[3]});
    bw_set_u16(d.bytes, 6, 7);
    d.truth = {a[0], a[1], a[2], a[0], q[0], q[1], q[2], q[0]};
    d.loop = {a[1], a[2], a[0]};
    out.push_back(d);
  }

  {
    d = like(flc, "second_key_frame.flc", {D::kSecondKey});
    d.bytes = frames_file({fr[0], fr[1], fixture::frame({fixture::chunk(kFliBrun, flc::brun(p[2]))}), fr[3]});
    out.push_back(d);
  }

  {
    Bytes small = fixture::frame({fixture::chunk(kFliLc, flc::lc(p[0], p[1])), Bytes{3, 0, 0, 0, 12, 0}});
    d = like(flc, "chunk_size_below_header.flc", {D::kChunkTooSmall});
    d.bytes = frames_file({fr[0], small, fr[2], fr[3]});
    out.push_back(d);
  }

  // FLI_COPY as the last chunk of frame 1, its size field 4 bytes past the
  // frame's end; and as Animator Pro writes it, 2 bytes short.
  auto copy_frame = [&](const flc::Picture& pic, int size_change) {
    Bytes copy = fixture::chunk(kFliCopy, pic.pixels);
    bw_set_u32(copy, 0, static_cast<uint32_t>(static_cast<int>(copy.size()) + size_change));
    return fixture::frame({palette_chunk(pic, false), copy});
  };
  d = like(flc, "copy_size_4_past_frame.flc", {D::kChunkPastFrame});
  d.bytes = frames_file({copy_frame(p[0], 4), fr[1], fr[2], fr[3]});
  out.push_back(d);

  d = like(flc, "copy_size_2_short.flc", {D::kCopyShort});
  d.bytes = frames_file({copy_frame(p[0], -2), fr[1], fr[2], fr[3]});
  out.push_back(d);

  {
    // A copy of the top 39 rows over a black frame 1: the last row stays black.
    flc::Picture part = p[0];
    std::fill(part.pixels.end() - 64, part.pixels.end(), 0);
    Bytes copy = fixture::chunk(kFliCopy, Bytes(p[0].pixels.begin(), p[0].pixels.end() - 64));
    d = like(flc, "copy_one_row_short.flc", {D::kCopyPart, D::kRingNotFirst});
    d.bytes = frames_file({fixture::frame({palette_chunk(p[0], false), copy}), fr[1], fr[2], fr[3]});
    d.truth[0] = part;
    out.push_back(d);
  }

  {
    std::vector<flc::Picture> q = pictures(62, 40, false);
    d = sound("copy_rows_unpadded.flc", false, 62, 40);
    d.defects = {D::kCopyUnpadded};
    std::vector<Bytes> f;
    file_of(q, false, 100, &f);
    f[0] = copy_frame(q[0], 0);
    d.bytes = flc::file(62, 40, 100, f);
    out.push_back(d);
  }

  {
    Bytes pal = flc::color256_all(p[0].palette);
    pal.resize(4 + 48);  // 16 of the 256 colours it declares
    d = like(flc, "palette_packet_short.flc", {D::kPaletteShort});
    d.bytes =
        frames_file({fixture::frame({fixture::chunk(kFlc256Color, pal), fixture::chunk(kFliBrun, flc::brun(p[0]))}),
                     fr[1], fr[2], fr[3]});
    out.push_back(d);
  }

  {
    std::vector<flc::Picture> q = pictures(64, 40, true);  // 6-bit colours
    std::vector<Bytes> f;
    file_of(q, true, 100, &f);
    d = like(flc, "six_bit_palette_in_flc.flc", {D::kColor64InFlc});
    d.bytes = frames_file(f);
    d.truth = {q[0], q[1], q[2], q[0]};
    d.loop = {q[1], q[2], q[0]};
    out.push_back(d);
  }

  {
    Bytes band;
    bw_u16(band, 35);
    bw_u16(band, 10);
    for (int y = 0; y < 10; y++) band.push_back(0);  // ten lines without packets
    d = like(flc, "lc_band_past_bottom.flc", {D::kLcBand});
    d.bytes =
        frames_file({fr[0], fixture::frame({fixture::chunk(kFliLc, flc::lc(p[0], p[1])), fixture::chunk(kFliLc, band)}),
                     fr[2], fr[3]});
    out.push_back(d);
  }

  push_header_zeros(fli, D::kFliNoPixels);

  {
    std::vector<flc::Picture> q = pictures(320, 200, true);
    std::vector<Bytes> f;
    file_of(q, true, 5, &f);
    // Byte runs of literals only: the same picture in more bytes than the
    // player's buffer holds.
    Bytes lit;
    for (uint32_t y = 0; y < 200; y++) {
      lit.push_back(3);
      for (int k = 0; k < 3; k++) {
        uint32_t n = k < 2 ? 107 : 106;
        lit.push_back(static_cast<uint8_t>(-static_cast<int>(n)));
        const uint8_t* row = q[0].pixels.data() + y * 320 + k * 107;
        lit.insert(lit.end(), row, row + n);
      }
    }
    f[0] = fixture::frame({palette_chunk(q[0], true), fixture::chunk(kFliBrun, lit)});
    d = like(fli, "frame_past_player_buffer.fli", {D::kFrameTooBig});
    d.bytes = fixture::file(3, 5, f);
    out.push_back(d);
  }

  {
    std::vector<flc::Picture> q = pictures(320, 200, true);
    std::vector<Bytes> f;
    file_of(q, true, 5, &f);
    f[0] = fixture::frame({palette_chunk(q[0], false), fixture::chunk(kFliBrun, flc::brun(q[0]))});
    d = like(fli, "eight_bit_palette_in_fli.fli", {D::kColor256InFli});
    d.bytes = fixture::file(3, 5, f);
    out.push_back(d);
  }
  return out;
}

}  // namespace check_fixtures
