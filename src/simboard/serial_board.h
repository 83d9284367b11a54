#pragma once

#include <map>
#include <string>
#include <vector>

#include "simboard/kernel_frames.h"
#include "simboard/sim_kernel.h"

namespace tsw::simboard {

// The board's side of the serial link on a pseudo-terminal it creates: the
// frames of the link go to the simulated CPU's memory, and the host works
// the kernel through its variables there, as it works a board's.
class SerialBoard {
public:
  explicit SerialBoard(SimKernel &kernel);
  ~SerialBoard();
  SerialBoard(const SerialBoard &) = delete;
  SerialBoard &operator=(const SerialBoard &) = delete;

  // The device the host opens as its serial port.
  const std::string &DevicePath() const { return path_; }
  int Fd() const { return master_; }
  // Answers what the host sent.
  void Service();
  // While the host is in the middle of a frame the board only listens: the
  // simulator's round trips take longer than the silence that drops a
  // frame, and a frame dropped under a host that sent it whole waits out
  // the host's time-out.
  bool MidFrame() const;

private:
  // Memory as the host reads it, by its physical address. The simulator's
  // console takes its time over every command, so while the program stands
  // the pages read are kept; whatever runs on the simulator or changes in
  // the kernel drops them.
  std::vector<uint8_t> Read(uint32_t physical, uint16_t count);
  void Write(uint32_t physical, const std::vector<uint8_t> &bytes);
  // The writes that wait, to the simulator.
  void Flush();

  SimKernel &kernel_;
  std::map<uint32_t, std::vector<uint8_t>> pages_;
  std::vector<std::string> pending_;
  KernelFrames frames_;
  int master_ = -1;
  // Held open so that the line stays up between the host's opens.
  int slave_ = -1;
  std::string path_;
};

} // namespace tsw::simboard
