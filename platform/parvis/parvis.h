/* Parvis: the stream-packet analyser. Cuts a recording's bytes into packets (one per pack of our
 * stream coding, docs/formats.md) and reports each packet's time and length.
 *
 * Use:  h = PARVA_CreateStreamEx(bufferSize, header40);
 *       PARVA_InputData(h, bytes, n);                  appends to what is still held
 *       while ((r = PARVA_GetOnePacketEx(h, &rec)) == 0) { ... rec.nPacketLen ... }
 *       r == 1: an incomplete packet is held (rec.nRemainLen bytes); r == -1: nothing is held.
 *
 * Packets are reported only when complete. Every byte input is reported exactly once: as a
 * stream header, a pack, or a span of skipped bytes (nErrorCode 1). So the bytes consumed since
 * the last PARVA_ClearBuffer are nPacketOffset + nPacketLen of the last packet, and the bytes held
 * back are nRemainLen (also filled when the call returns 1 or -1). A caller that reads a file in
 * chunks either keeps inputting (the held tail stays in front of the new bytes, within the buffer
 * size), or clears the buffer and inputs the held tail again in front of its next chunk.
 *
 * A handle is not thread-safe; different handles are independent. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* PARVA_HANDLE;

/* nPacketType */
enum {
    PARVA_PACKET_HEADER = 1, /* a 40-byte stream header */
    PARVA_PACKET_VIDEO = 2,  /* a video pack */
    PARVA_PACKET_AUDIO = 3,  /* an audio pack */
    PARVA_PACKET_SKIPPED = 4 /* bytes where no packet starts (nErrorCode 1) */
};

/* nFlags */
enum {
    PARVA_FLAG_KEY_FRAME = 0x01,
    PARVA_FLAG_FRAME_START = 0x02,
    PARVA_FLAG_FRAME_END = 0x04,
    PARVA_FLAG_TIME = 0x08 /* the time fields are set: the first pack of a key frame */
};

/* PARVA_GetLastErrorH */
enum {
    PARVA_NOERROR = 0,
    PARVA_ERR_PARAMETER = 1,    /* null handle or pointer, bad size */
    PARVA_ERR_BUFFER_FULL = 2,  /* input larger than the free part of the buffer */
    PARVA_ERR_NEED_DATA = 3,    /* no complete packet in the data held */
    PARVA_ERR_HEADER = 4        /* the header given at creation is not a valid stream header */
};

/* nErrorCode */
enum { PARVA_PACKET_OK = 0, PARVA_PACKET_SKIPPED_BYTES = 1 };

/* One packet, 116 bytes, little-endian 32-bit fields; the layout is in docs/formats.md. */
typedef struct PARVA_PACKET_INFO {
    uint32_t nPacketType;   /*  0 */
    uint32_t nFrameNum;     /*  4 video packs: frame number */
    uint32_t nFlags;        /*  8 PARVA_FLAG_* */
    int32_t nYear;          /* 12 time fields: only when PARVA_FLAG_TIME, else 0 */
    int32_t nMonth;         /* 16 */
    int32_t nDay;           /* 20 */
    int32_t nHour;          /* 24 */
    int32_t nMinute;        /* 28 */
    int32_t nSecond;        /* 32 */
    int32_t nMillisecond;   /* 36 */
    uint32_t nTimeStamp;    /* 40 low 32 bits of the 90 kHz PTS, 0 when none */
    uint32_t nWidth;        /* 44 stream header packets */
    uint32_t nHeight;       /* 48 */
    uint32_t nFrameRate;    /* 52 frames per 1000 s */
    int32_t nErrorCode;     /* 56 0 = a header or a pack, 1 = skipped bytes */
    uint32_t nPacketLen;    /* 60 bytes of this packet */
    uint32_t nPacketOffset; /* 64 first byte, counted from creation or the last PARVA_ClearBuffer */
    uint32_t nRemainLen;    /* 68 bytes held after this packet */
    uint32_t nVideoLen;     /* 72 video elementary bytes in the pack */
    uint32_t nAudioLen;     /* 76 audio elementary bytes in the pack */
    uint32_t nReserved[9];  /* 80 */
} PARVA_PACKET_INFO;

/* An analyser stream holding at most bufferSize bytes (1 .. 256 MiB) for the recording whose
 * 40-byte stream header is given. Null when an argument is bad. A header that fails the checks
 * still makes a stream (its packs can be analysed); PARVA_GetLastErrorH then says
 * PARVA_ERR_HEADER, and that header, input as data, comes out as skipped bytes. */
PARVA_HANDLE PARVA_CreateStreamEx(uint32_t bufferSize, const void* header);
/* Appends length bytes behind what is held. 1 = done; 0 = failure (null arguments, or more than
 * the buffer can still take: nothing is taken then). */
int PARVA_InputData(PARVA_HANDLE handle, const void* data, uint32_t length);
/* Drops everything held; offsets count from 0 again. 1 = done, 0 = bad handle. */
int PARVA_ClearBuffer(PARVA_HANDLE handle);
/* 0 = a packet is in *record; 1 = no complete packet, an incomplete one is held; -1 = nothing is
 * held (or a bad argument). Other values are not used. The record is cleared first. */
int PARVA_GetOnePacketEx(PARVA_HANDLE handle, PARVA_PACKET_INFO* record);
/* The last error of the handle (PARVA_ERR_*); PARVA_ERR_PARAMETER for a null handle. */
int PARVA_GetLastErrorH(PARVA_HANDLE handle);
/* Frees the stream. 1 = done, 0 = null handle. */
int PARVA_Destroy(PARVA_HANDLE handle);

#ifdef __cplusplus
}
#endif
