// Lunder: the player library. A port decodes one recorded stream (our stream coding: 40-byte
// stream header, then an MPEG-2 program stream with H.264 video and G.711 A-law audio) and renders
// it into a video surface (lunder::VideoSurface), whose WId is the "window handle".
//
// Every call returns non-zero for ok unless it says otherwise; Vexo_GetLastError tells why a call
// on a port failed. Calls are safe from any thread; callbacks arrive on the port's decode thread
// (display callback) and on the GUI thread (draw callback, inside the surface's paint).
#pragma once

#include <QtGlobal>

#ifndef KV_WINDOW_TYPES_DEFINED
#define KV_WINDOW_TYPES_DEFINED
class QPainter;
// The window a port renders into: the WId of a lunder::VideoSurface; 0 = none.
typedef quintptr HWND;
// The "device context" handed to a draw callback: the QPainter of the surface's paint.
typedef QPainter* HDC;
#endif

enum : int
{
    VEXO_MAX_PORTS = 64,
    VEXO_STREAM_HEADER_BYTES = 40,
    VEXO_DEFAULT_SOURCE_BYTES = 0x200000,
    VEXO_STREAM_FILE = 1, // stream open mode: a recorded file
    VEXO_STREAM_REALTIME = 0,
};

// Frame types handed to the display callback.
enum : long
{
    VEXO_FRAME_I420 = 3, // planar 4:2:0: Y (width x height), U, V (each ceil(width/2) x ceil(height/2))
};

// Error codes of Vexo_GetLastError.
enum : int
{
    VEXO_NOERROR = 0,
    VEXO_PARA_OVER = 1,     // an argument is out of range or null
    VEXO_ORDER_ERROR = 2,   // the call does not fit the port's state (no stream open, ...)
    VEXO_NO_PORT = 3,       // no free port, or the number is not an obtained port
    VEXO_HEADER_ERROR = 4,  // the stream header is not one of ours
    VEXO_DECODER_ERROR = 5, // the video decoder could not be set up
    VEXO_BUF_OVER = 11,     // the source buffer has no room for the block
    VEXO_NO_FRAME = 12,     // no frame is available (nothing decoded yet, no earlier frame kept)
    VEXO_BUF_TOO_SMALL = 13,
    VEXO_FILE_ERROR = 14,
    VEXO_ENCODE_ERROR = 15,
    VEXO_NOT_SUPPORT = 16,
};

struct VEXO_RECT
{
    long left;
    long top;
    long right;
    long bottom;
};

// Called once per frame shown, on the port's decode thread, with no lock of the library held:
// (port, picture, bytes, width, height, time stamp in ms of the frame's wall-clock time, frame
// type, reserved). The buffer is valid only during the call and must only be read: it may be the
// decoder's own picture, which later frames are predicted from.
typedef void (*VexoDisplayCallBack)(long port, char* buffer, long size, long width, long height, long stamp,
                                    long type, long reserved);
// Called on the GUI thread after each paint of the port's frame: (port, painter, user value).
typedef void (*VexoDrawFun)(long port, HDC dc, void* user);

// Ports.
[[nodiscard]] int Vexo_GetPort(int* port);
int Vexo_FreePort(int port);
int Vexo_GetLastError(int port);

// Stream. The header must be one of ours (40 bytes); bufferBytes bounds the source buffer.
[[nodiscard]] int Vexo_SetStreamOpenMode(int port, int mode);
[[nodiscard]] int Vexo_SetDisplayCallBack(int port, VexoDisplayCallBack callback);
[[nodiscard]] int Vexo_OpenStream(int port, const unsigned char* header, unsigned headerBytes,
                                  unsigned bufferBytes);
// How many shown frames are kept for stepping back (and snapshots of a held frame): 1..50.
[[nodiscard]] int Vexo_SetDisplayBuf(int port, int count);
[[nodiscard]] int Vexo_Play(int port, HWND window);
// 0 when the source buffer has no room for the whole block (nothing is taken then). A block larger
// than the whole buffer is taken when the buffer is empty.
[[nodiscard]] int Vexo_InputData(int port, const unsigned char* data, unsigned bytes);
unsigned Vexo_GetSourceBufferRemain(int port);
int Vexo_ResetSourceBuffer(int port);
int Vexo_Stop(int port);
int Vexo_CloseStream(int port);

// Play control.
int Vexo_Pause(int port, unsigned pause);
int Vexo_Fast(int port); // speed level + 1 (at most 3: 8x)
int Vexo_Slow(int port); // speed level - 1 (at least -3: 1/8)
int Vexo_ThrowBFrameNum(int port, unsigned count);
int Vexo_OneByOne(int port);
int Vexo_OneByOneBack(int port);
int Vexo_RefreshPlay(int port);
// group 0 joins the one synchronous group, -1 leaves it.
int Vexo_SetSycGroup(int port, int group);

// Packed local time of the frame on screen (seconds bits 0-5, minutes 6-11, hours 12-16, day
// 17-21, month 22-25, year - 2000 26-31); 0xFFFFFFFF = none.
unsigned Vexo_GetSpecialData(int port);
[[nodiscard]] int Vexo_GetPictureSize(int port, int* width, int* height);
// Pixel rectangle of the picture to show (region 0 only); a null rectangle shows the whole picture.
int Vexo_SetDisplayRegion(int port, unsigned region, const VEXO_RECT* rect, HWND window, int enable);
int Vexo_RegisterDrawFun(int port, VexoDrawFun function, void* user);

// Sound: one port sounds at a time.
int Vexo_PlaySound(int port);
int Vexo_StopSound();
int Vexo_SetVolume(int port, unsigned short volume);

// Snapshots. The Convert calls take a display-callback picture; GetJPEG/GetBMP the frame on screen
// into the caller's buffer (VEXO_BUF_TOO_SMALL when it does not fit; *written gets the bytes).
[[nodiscard]] int Vexo_ConvertToJpegFile(char* buffer, long size, long width, long height, long type,
                                         const char* path);
[[nodiscard]] int Vexo_ConvertToBmpFile(char* buffer, long size, long width, long height, long type,
                                        const char* path);
[[nodiscard]] int Vexo_GetJPEG(int port, unsigned char* buffer, unsigned size, unsigned* written);
[[nodiscard]] int Vexo_GetBMP(int port, unsigned char* buffer, unsigned size, unsigned* written);
