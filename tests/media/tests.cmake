# the media check
