/* The C entry points of the model library the add-on loads at run time (SolvaneModels.so beside the add-on).
 * Every call returns SU_OK (0) on success and another code on failure. Lengths are in inches; transforms are 4 x 4
 * matrices in column order (translation in elements 12, 13, 14); colours are bytes; opacity 0..1. Handles are
 * opaque; a null handle (ptr == 0) means "none". A model and everything reached from it live until SUModelRelease;
 * strings and mesh helpers are released by their own calls. Calls are valid only between SUInitialize and
 * SUTerminate. */
#ifndef SOLVANE_MODEL_API_H
#define SOLVANE_MODEL_API_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define SU_EXPORT __attribute__((visibility("default")))
#else
#define SU_EXPORT
#endif

typedef int SUResult;
enum {
    SU_OK = 0,
    SU_ERROR_NULL_INPUT = 1,         /* a handle or pointer argument was null */
    SU_ERROR_NULL_OUTPUT = 2,        /* an output pointer was null */
    SU_ERROR_NOT_INITIALIZED = 3,    /* called outside SUInitialize .. SUTerminate */
    SU_ERROR_NO_DATA = 4,            /* the thing asked for is absent (no material, no texture coordinates) */
    SU_ERROR_FILE_NOT_FOUND = 5,     /* a model or texture file is missing or not a regular file */
    SU_ERROR_PATH_REFUSED = 6,       /* a path named by the model leaves the model's folder */
    SU_ERROR_TOO_LARGE = 7,          /* a file or a count is above the library's limits */
    SU_ERROR_UNREADABLE = 8,         /* the file is not a model the library can read */
    SU_ERROR_WRITE_FAILED = 9,       /* a file could not be written */
    SU_ERROR_INSUFFICIENT_SIZE = 10, /* an output buffer is too small */
    SU_ERROR_OVERWRITE_VALID = 11,   /* an output handle that must be empty was not */
    SU_ERROR_INVALID_DATA = 12,      /* values in the model are unusable (not finite, indices out of range) */
    SU_ERROR_GENERIC = 13,
    SU_ERROR_OUT_OF_MEMORY = 14 /* memory ran out while reading (a limit the caller set, or the machine's) */
};

#define SU_DECLARE_REF(name)                                                                                           \
    typedef struct {                                                                                                   \
        void* ptr;                                                                                                     \
    } name

SU_DECLARE_REF(SUModelRef);
SU_DECLARE_REF(SUEntitiesRef);
SU_DECLARE_REF(SUFaceRef);
SU_DECLARE_REF(SUGroupRef);
SU_DECLARE_REF(SUComponentInstanceRef);
SU_DECLARE_REF(SUComponentDefinitionRef);
SU_DECLARE_REF(SUDrawingElementRef);
SU_DECLARE_REF(SUMaterialRef);
SU_DECLARE_REF(SUTextureRef);
SU_DECLARE_REF(SUMeshHelperRef);
SU_DECLARE_REF(SUStringRef);

#undef SU_DECLARE_REF

typedef struct {
    double x, y, z;
} SUPoint3D;

typedef struct {
    double values[16];
} SUTransformation;

typedef struct {
    unsigned char red, green, blue, alpha;
} SUColor;

/* Material types */
enum { SU_MATERIAL_COLORED = 0, SU_MATERIAL_TEXTURED = 1 };

SU_EXPORT void SUInitialize(void);
SU_EXPORT void SUTerminate(void);
SU_EXPORT void SUGetAPIVersion(size_t* major, size_t* minor);

/* path: UTF-8. */
SU_EXPORT SUResult SUModelCreateFromFile(SUModelRef* model, const char* path);
SU_EXPORT SUResult SUModelRelease(SUModelRef* model);
SU_EXPORT SUResult SUModelGetEntities(SUModelRef model, SUEntitiesRef* entities);

SU_EXPORT SUResult SUEntitiesGetNumFaces(SUEntitiesRef entities, size_t* count);
SU_EXPORT SUResult SUEntitiesGetFaces(SUEntitiesRef entities, size_t length, SUFaceRef faces[], size_t* count);
SU_EXPORT SUResult SUEntitiesGetNumGroups(SUEntitiesRef entities, size_t* count);
SU_EXPORT SUResult SUEntitiesGetGroups(SUEntitiesRef entities, size_t length, SUGroupRef groups[], size_t* count);
SU_EXPORT SUResult SUEntitiesGetNumInstances(SUEntitiesRef entities, size_t* count);
SU_EXPORT SUResult SUEntitiesGetInstances(SUEntitiesRef entities, size_t length, SUComponentInstanceRef instances[],
                                          size_t* count);

SU_EXPORT SUDrawingElementRef SUGroupToDrawingElement(SUGroupRef group);
SU_EXPORT SUDrawingElementRef SUComponentInstanceToDrawingElement(SUComponentInstanceRef instance);
/* SU_ERROR_NO_DATA and a null handle when nothing is painted on the element. */
SU_EXPORT SUResult SUDrawingElementGetMaterial(SUDrawingElementRef element, SUMaterialRef* material);

SU_EXPORT SUResult SUGroupGetTransform(SUGroupRef group, SUTransformation* transform);
SU_EXPORT SUResult SUGroupGetEntities(SUGroupRef group, SUEntitiesRef* entities);
SU_EXPORT SUResult SUComponentInstanceGetTransform(SUComponentInstanceRef instance, SUTransformation* transform);
SU_EXPORT SUResult SUComponentInstanceGetDefinition(SUComponentInstanceRef instance,
                                                    SUComponentDefinitionRef* definition);
SU_EXPORT SUResult SUComponentDefinitionGetEntities(SUComponentDefinitionRef definition, SUEntitiesRef* entities);

/* SU_ERROR_NO_DATA and a null handle for a side without material. */
SU_EXPORT SUResult SUFaceGetFrontMaterial(SUFaceRef face, SUMaterialRef* material);
SU_EXPORT SUResult SUFaceGetBackMaterial(SUFaceRef face, SUMaterialRef* material);

/* The face triangulated: vertices in the coordinates of the face's entity list. */
SU_EXPORT SUResult SUMeshHelperCreate(SUMeshHelperRef* helper, SUFaceRef face);
SU_EXPORT SUResult SUMeshHelperRelease(SUMeshHelperRef* helper);
SU_EXPORT SUResult SUMeshHelperGetNumVertices(SUMeshHelperRef helper, size_t* count);
SU_EXPORT SUResult SUMeshHelperGetNumTriangles(SUMeshHelperRef helper, size_t* count);
SU_EXPORT SUResult SUMeshHelperGetVertices(SUMeshHelperRef helper, size_t length, SUPoint3D vertices[], size_t* count);
/* Three indices per triangle. */
SU_EXPORT SUResult SUMeshHelperGetVertexIndices(SUMeshHelperRef helper, size_t length, size_t indices[], size_t* count);
/* One (s, t, q) per vertex: u = s / q, v = t / q in images; SU_ERROR_NO_DATA for a face without coordinates. */
SU_EXPORT SUResult SUMeshHelperGetFrontSTQCoords(SUMeshHelperRef helper, size_t length, SUPoint3D stq[], size_t* count);

SU_EXPORT SUResult SUStringCreate(SUStringRef* text);
SU_EXPORT SUResult SUStringRelease(SUStringRef* text);
/* Length in bytes without the terminating zero. */
SU_EXPORT SUResult SUStringGetUTF8Length(SUStringRef text, size_t* length);
/* Copies at most length - 1 bytes and a terminating zero; count gets the bytes copied. */
SU_EXPORT SUResult SUStringGetUTF8(SUStringRef text, size_t length, char* buffer, size_t* count);

/* The name goes into an existing string. */
SU_EXPORT SUResult SUMaterialGetName(SUMaterialRef material, SUStringRef* name);
SU_EXPORT SUResult SUMaterialGetType(SUMaterialRef material, int* type);
SU_EXPORT SUResult SUMaterialGetColor(SUMaterialRef material, SUColor* color);
SU_EXPORT SUResult SUMaterialGetOpacity(SUMaterialRef material, double* opacity);
/* SU_ERROR_NO_DATA and a null handle for a material without texture. */
SU_EXPORT SUResult SUMaterialGetTexture(SUMaterialRef material, SUTextureRef* texture);

/* Pixels (0 when the image header is not known) and images per inch along s and t (0: not given by the file). */
SU_EXPORT SUResult SUTextureGetDimensions(SUTextureRef texture, size_t* width, size_t* height, double* sScale,
                                          double* tScale);
SU_EXPORT SUResult SUTextureGetUseAlphaChannel(SUTextureRef texture, bool* alphaChannel);
/* The image's own file name (last path element) into an existing string. */
SU_EXPORT SUResult SUTextureGetFileName(SUTextureRef texture, SUStringRef* fileName);
/* Writes the image's bytes unchanged to a new or emptied file (path UTF-8); never through a symbolic link.
 * SU_ERROR_FILE_NOT_FOUND when the image file is missing, SU_ERROR_PATH_REFUSED when the model names it outside its
 * own folder, SU_ERROR_TOO_LARGE above the size limit. */
SU_EXPORT SUResult SUTextureWriteToFile(SUTextureRef texture, const char* path);

#ifdef __cplusplus
}
#endif

#endif
