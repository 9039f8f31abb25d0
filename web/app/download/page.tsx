import { DownloadPage } from "@/components/site/DownloadPage";
import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function Download() {
  return (
    <>
      <PreloadLogo />
      <DownloadPage />
    </>
  );
}
