  return createCuxsumModule;
}
