/* cuxsum.h: the binary contract between a ROM-tuning host and the cuxsum checksum plug-in.
 *
 * The host loads the plug-in, finds the four entry points below by their undecorated names and
 * calls them from one thread at a time. Every record belongs to the host and is valid only for
 * the duration of the call that receives it; the plug-in keeps nothing of it afterwards. Each
 * working entry point checks the record's first field, structSize, against the record's fixed
 * size before touching anything else. Plain C: usable from C99 on and from C++.
 */
#ifndef CUXSUM_H
#define CUXSUM_H

#include <stddef.h>
#include <stdint.h>

/* The C calling convention of 32-bit Windows, spelled out on every entry point. */
#if defined(_WIN32)
#define CUXSUM_CALL __cdecl
#else
#define CUXSUM_CALL
#endif

/* Exports come from the export list on Windows and from default visibility elsewhere. */
#if defined(CUXSUM_BUILDING_PLUGIN) && !defined(_WIN32)
#define CUXSUM_API __attribute__((visibility("default")))
#else
#define CUXSUM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A Windows HRESULT: 0 for success, the top bit set for failure. */
typedef int32_t CuxsumResult;

#ifdef __cplusplus
#define CUXSUM_RESULT(value) static_cast<CuxsumResult>(value##UL)
#else
#define CUXSUM_RESULT(value) ((CuxsumResult)(value##UL))
#endif

#define CUXSUM_S_OK CUXSUM_RESULT(0x00000000)
/* A null record, or a calculation with a null image or an empty image. */
#define CUXSUM_E_INVALIDARG CUXSUM_RESULT(0x80070057)
/* A record whose structSize is not its fixed size (from ERROR_PRODUCT_VERSION). */
#define CUXSUM_E_PRODUCT_VERSION CUXSUM_RESULT(0x80070666)
/* A method index that is neither 0 nor 1 (from ERROR_INVALID_INDEX). */
#define CUXSUM_E_INVALID_INDEX CUXSUM_RESULT(0x80070585)
/* A region or checksum place outside the image (from ERROR_INCORRECT_ADDRESS). */
#define CUXSUM_E_INCORRECT_ADDRESS CUXSUM_RESULT(0x800704D9)

/* Capacities of the text fields, in bytes including the terminating NUL. */
#define CUXSUM_NAME_CAPACITY 50
#define CUXSUM_DESCRIPTION_CAPACITY 512
#define CUXSUM_AUTHOR_CAPACITY 100
#define CUXSUM_VERSION_CAPACITY 15
#define CUXSUM_METHOD_TAG_CAPACITY 15
/* The last-error text holds at most 1023 characters and its NUL. */
#define CUXSUM_LAST_ERROR_CAPACITY 1024

/* Method indices: the plain checksum, and the checksum with the bin-stack copy. */
#define CUXSUM_METHOD_CHECKSUM_ONLY 0u
#define CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK 1u
#define CUXSUM_METHOD_COUNT 2u
/* Method 1 copies the region this many bytes lower in the image. */
#define CUXSUM_BIN_STACK_OFFSET 0x4000u

/* The Windows GUID layout: three little-endian numbers, then eight bytes in text order. */
typedef struct CuxsumGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} CuxsumGuid;

/* The plug-in's identity. The host sets structSize; the plug-in fills the rest on success. */
typedef struct ChecksumPluginInfo {
    uint32_t structSize;                           /* host: must be 708 */
    uint32_t headerCode;                           /* plug-in: always 1 */
    CuxsumGuid pluginGuid;                         /* plug-in: identity of this plug-in */
    uint32_t checksumCount;                        /* plug-in: number of methods (2) */
    char name[CUXSUM_NAME_CAPACITY];               /* plug-in: display name, NUL-terminated */
    char description[CUXSUM_DESCRIPTION_CAPACITY]; /* plug-in: NUL-terminated */
    char author[CUXSUM_AUTHOR_CAPACITY];           /* plug-in: NUL-terminated */
    char version[CUXSUM_VERSION_CAPACITY];         /* plug-in: NUL-terminated */
    uint8_t reserved[3];                           /* alignment gap: never written */
} ChecksumPluginInfo;

/* One checksum method. The host sets structSize; the plug-in fills the rest on success. */
typedef struct ChecksumInfo {
    uint32_t structSize;                           /* host: must be 588 */
    char name[CUXSUM_NAME_CAPACITY];               /* plug-in: display name, NUL-terminated */
    char description[CUXSUM_DESCRIPTION_CAPACITY]; /* plug-in: how the checksum is formed */
    char methodTag[CUXSUM_METHOD_TAG_CAPACITY];    /* plug-in: short label, NUL-terminated */
    uint8_t reserved[3];                           /* alignment gap: never written */
    uint32_t binStackOffset;                       /* plug-in: 0, or 0x4000 for method 1 */
} ChecksumInfo;

/* A calculation request. Written by the host, only read by the plug-in. Offsets count bytes
 * from the image's first byte; regionEnd is inclusive. */
typedef struct ChecksumCalculation {
    uint32_t structSize; /* must be sizeof(ChecksumCalculation): 56, or 64 with 8-byte pointers */
    uint32_t checksumIndex; /* method: 0 or 1 */
    uint8_t* data;          /* the host's image, read and written in place during the call */
    uint32_t dataSize;      /* image length in bytes */
    uint32_t regionStart;   /* first byte of the summed region */
    uint32_t regionEnd;     /* last byte of the summed region, inclusive */
    uint32_t unused;        /* the host's own; not read */
    uint32_t storeAddress;  /* first byte of the stored checksum */
    uint32_t storeBits;     /* width of the stored checksum: 8, 16 or 32; others store nothing */
    uint8_t reserved[20];   /* the host's own; not read */
} ChecksumCalculation;

#define CUXSUM_PLUGIN_INFO_SIZE 708u
#define CUXSUM_CHECKSUM_INFO_SIZE 588u
/* 56 with the host's 4-byte pointers; 64 where pointers are 8 bytes wide. */
#define CUXSUM_CALCULATION_SIZE (sizeof(void*) == 4 ? 56u : 64u)

/* Fills *info with the plug-in's identity. S_OK, E_INVALIDARG or E_PRODUCT_VERSION. */
CUXSUM_API CuxsumResult CUXSUM_CALL ORVXGetChecksumPluginInfo(ChecksumPluginInfo* info);

/* Fills *info with method `index`. S_OK, E_INVALIDARG, E_PRODUCT_VERSION or E_INVALID_INDEX;
 * the record is checked before the index. */
CUXSUM_API CuxsumResult CUXSUM_CALL ORVXGetChecksumInfo(uint32_t index, ChecksumInfo* info);

/* Runs the method named by *calculation over its image in place. On a bad method index, region
 * or checksum place it leaves a message for ORVXGetLastErrorMessage. */
CUXSUM_API CuxsumResult CUXSUM_CALL ORVXCalculateChecksum(const ChecksumCalculation* calculation);

/* Copies the last calculation failure's text into buffer (length bytes, NUL-terminated, cut if
 * needed). A length of 0 or less writes nothing; a null buffer with a positive length is
 * E_INVALIDARG. Does not empty the text. */
CUXSUM_API CuxsumResult CUXSUM_CALL ORVXGetLastErrorMessage(char* buffer, int32_t length);

/* The entry points' types, for hosts that resolve them by name. */
typedef CuxsumResult(CUXSUM_CALL* ORVXGetChecksumPluginInfoFn)(ChecksumPluginInfo*);
typedef CuxsumResult(CUXSUM_CALL* ORVXGetChecksumInfoFn)(uint32_t, ChecksumInfo*);
typedef CuxsumResult(CUXSUM_CALL* ORVXCalculateChecksumFn)(const ChecksumCalculation*);
typedef CuxsumResult(CUXSUM_CALL* ORVXGetLastErrorMessageFn)(char*, int32_t);

#ifdef __cplusplus
}
#endif

/* Layouts are fixed by the host: checked for every target that includes this header. */
#if defined(__cplusplus)
#define CUXSUM_LAYOUT_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define CUXSUM_LAYOUT_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#ifdef CUXSUM_LAYOUT_ASSERT
CUXSUM_LAYOUT_ASSERT(sizeof(CuxsumGuid) == 16, "GUID is 16 bytes");
CUXSUM_LAYOUT_ASSERT(offsetof(CuxsumGuid, data2) == 4 && offsetof(CuxsumGuid, data3) == 6 &&
                         offsetof(CuxsumGuid, data4) == 8,
                     "GUID fields");

CUXSUM_LAYOUT_ASSERT(sizeof(ChecksumPluginInfo) == CUXSUM_PLUGIN_INFO_SIZE, "plug-in info size");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumPluginInfo, structSize) == 0, "plug-in info structSize");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumPluginInfo, headerCode) == 4, "plug-in info headerCode");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumPluginInfo, pluginGuid) == 8, "plug-in info pluginGuid");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumPluginInfo, checksumCount) == 24, "plug-in info count");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumPluginInfo, name) == 28, "plug-in info name");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumPluginInfo, description) == 78, "plug-in info description");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumPluginInfo, author) == 590, "plug-in info author");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumPluginInfo, version) == 690, "plug-in info version");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumPluginInfo, reserved) == 705, "plug-in info gap");

CUXSUM_LAYOUT_ASSERT(sizeof(ChecksumInfo) == CUXSUM_CHECKSUM_INFO_SIZE, "checksum info size");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumInfo, structSize) == 0, "checksum info structSize");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumInfo, name) == 4, "checksum info name");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumInfo, description) == 54, "checksum info description");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumInfo, methodTag) == 566, "checksum info methodTag");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumInfo, reserved) == 581, "checksum info gap");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumInfo, binStackOffset) == 584, "checksum info offset");

/* 32-bit processes see the host's layout; with 8-byte pointers the natural C layout follows. */
#define CUXSUM_PTR_EXTRA (sizeof(void*) - 4)
CUXSUM_LAYOUT_ASSERT(sizeof(void*) == 4 || sizeof(void*) == 8, "4- or 8-byte pointers");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, structSize) == 0, "calculation structSize");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, checksumIndex) == 4, "calculation index");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, data) == 8, "calculation data");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, dataSize) == 12 + CUXSUM_PTR_EXTRA,
                     "calculation dataSize");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, regionStart) == 16 + CUXSUM_PTR_EXTRA,
                     "calculation regionStart");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, regionEnd) == 20 + CUXSUM_PTR_EXTRA,
                     "calculation regionEnd");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, unused) == 24 + CUXSUM_PTR_EXTRA,
                     "calculation unused field");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, storeAddress) == 28 + CUXSUM_PTR_EXTRA,
                     "calculation storeAddress");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, storeBits) == 32 + CUXSUM_PTR_EXTRA,
                     "calculation storeBits");
CUXSUM_LAYOUT_ASSERT(offsetof(ChecksumCalculation, reserved) == 36 + CUXSUM_PTR_EXTRA,
                     "calculation reserved");
CUXSUM_LAYOUT_ASSERT(sizeof(ChecksumCalculation) == (sizeof(void*) == 4 ? 56 : 64),
                     "calculation size: 56, or 64 with 8-byte pointers");
#undef CUXSUM_PTR_EXTRA
#endif

#endif /* CUXSUM_H */
