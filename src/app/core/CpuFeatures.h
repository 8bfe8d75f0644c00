#pragma once

// What the processor offers to the vector kernels, asked once per feature. Safe to call from
// static initialisers. On other architectures every answer is false.
bool CpuHasSsse3();
bool CpuHasAvx2();
bool CpuHasAvx512bw();
bool CpuHasAvx512vbmi();
