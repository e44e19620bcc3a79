// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Where a data burn's image comes from, inside the cd folder only: a tree of the files that
// libisofs makes into an image, or the image the disc-mastering tool writes into a pipe (for
// UDF), and the notices of the names and the volume name the disc holds otherwise than given.

#include "components/cd/Burning.h"
#include "components/cd/DataImageNames.h"

#include <QStringList>

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <atomic>
#include <memory>
#include <optional>

namespace cd {

// Where an image's bytes come from, opened once the drive is grabbed and holds a blank disc.
class ImageFeed {
public:
    virtual ~ImageFeed() = default;
    // A source of the whole image, its size known; null with the reason.
    virtual burn::burn_source* open(QString* error) = 0;
    // After a write that went well: whether whatever made the bytes ended well too.
    virtual bool endedWell(QString* error)
    {
        Q_UNUSED(error);
        return true;
    }
    // After a write that did not go well.
    virtual void drop() {}
};

// The libisofs image of the files, as a source libburn reads.
struct Image {
    IsoImage* image = nullptr;
    IsoWriteOpts* opts = nullptr;
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image()
    {
        if (opts)
            iso_write_opts_free(opts);
        if (image)
            iso_image_unref(image);
    }
};

// The mastering tool's image (UDF). Its names are this program's choice, made before the burn,
// so two files of one name are refused here; `discNames` gets them.
std::optional<BurnResult> toolFeed(const DataImageSpec& spec, const QStringList& names, const BurnCallbacks& cb,
                                   const std::atomic<bool>& stop, QStringList* discNames, std::unique_ptr<ImageFeed>* feed);

// The library's image: a tree of the files in `img`, which must outlive the feed.
std::optional<BurnResult> libraryFeed(const DataImageSpec& spec, const QStringList& names, const BurnCallbacks& cb,
                                      const std::atomic<bool>& stop, Image& img, std::unique_ptr<ImageFeed>* feed);

// Passes `inner` on unchanged and lets `names` read the Joliet root folder as it goes by.
burn::burn_source* watchNames(burn::burn_source* inner, JolietRootReader* names);

// Tells of every file the disc holds under another name than its own, as readers see it.
void noteDiscNames(const DataImageSpec& spec, const QStringList& names, QStringList discNames, const JolietRootReader& written,
                   const BurnCallbacks& cb);

}  // namespace cd
